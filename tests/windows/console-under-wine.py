#!/usr/bin/env python3
"""zorsd-cli.exe in a console under Wine: a pseudo-terminal stands for the
console (Wine gives a program started on a terminal a console of its own,
which shows the terminal's UTF-8). Russian written to the console is readable,
the console's code page is the same after the program as before it, "да"
typed for the restore's question is taken as yes, and a pipe gets UTF-8.
Usage: console-under-wine.py WINDOWS_CLI WINE_RUN"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import termios

CLI, WINE_RUN = sys.argv[1], sys.argv[2]
ENV = dict(os.environ, LANG="ru_RU.UTF-8", LC_ALL="C.UTF-8")
failures = []


def in_console(args, answer=None, prompt=None):
    """Runs args on a pseudo-terminal; types answer once prompt was shown.
    Returns (exit status, everything shown, as text)."""
    master, slave = pty.openpty()
    proc = subprocess.Popen([WINE_RUN] + args, stdin=slave, stdout=slave, stderr=slave, env=ENV,
                            cwd=WORK, start_new_session=True)
    os.close(slave)
    shown = b""
    answered = answer is None
    while True:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's other side closed
                break
            if not chunk:
                break
            shown += chunk
        # Typed once the console reads keys (the terminal in raw mode): typed
        # ahead, the terminal's own line editing would turn Enter into a line feed.
        if not answered and prompt.encode() in shown and not termios.tcgetattr(master)[3] & termios.ICANON:
            os.write(master, answer.encode() + b"\r")
            answered = True
        if proc.poll() is not None and not ready:
            break
    status = proc.wait()
    os.close(master)
    return status, shown.decode("utf-8", "replace").replace("\r", "")


def check(what, ok, shown):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        print("  shown: " + repr(shown[-600:]))
        failures.append(what)


WORK = tempfile.mkdtemp()
run = lambda *args: subprocess.run([WINE_RUN, CLI] + list(args), cwd=WORK, env=ENV, capture_output=True)
run("demo", "card.img")
run("backup", "card.img", "card.zrs")

# Russian on the console: a scan of a missing card says why in Russian.
status, shown = in_console([CLI, "scan", "missing.img"])
check("Russian text on the console is readable", status == 1 and "Ошибка CreateFile" in shown, shown)

# The console's code page stays as the shell had it.
status, shown = in_console(["cmd", "/c", "chcp & " + CLI.replace("/", "\\") + " scan missing.img & chcp"])
pages = [line.split(":")[-1].strip() for line in shown.splitlines() if "chcp" not in line.lower() and ":" in line
         and line.split(":")[-1].strip().isdigit()]
check("the console's code page is left as found " + str(pages), len(pages) == 2 and pages[0] == pages[1], shown)

# The restore's question answered "да" on the console writes the image back.
status, shown = in_console([CLI, "restore", "card.img", "card.zrs"], answer="да", prompt="[y/N]")
check("'да' typed in the console answers the restore's question", status == 0 and "отменена" not in shown, shown)
status, shown = in_console([CLI, "restore", "card.img", "card.zrs"], answer="нет", prompt="[y/N]")
check("'нет' typed in the console cancels the restore", status != 0 and "Запись отменена" in shown, shown)

# A pipe gets the program's UTF-8 bytes.
piped = run("scan", "missing.img")
check("a pipe gets UTF-8", "Ошибка CreateFile".encode() in piped.stderr, repr(piped.stderr[:300]))

subprocess.run(["rm", "-rf", WORK])
sys.exit(1 if failures else 0)
