"""Times the window against the CLI on the same cards, run in turns.

The window is the real program (offscreen), started on the card image; it
scans, selects the first row and prepares it, which writes sdrecord.raw into
its work folder: the time from its start until that file appears is what a
person waits for. The CLI's time is `zorsd-cli scan CARD` to the end.
"""
import os
import resource
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BUILD, RUNS = sys.argv[1], int(sys.argv[2])
CLI = os.path.join(BUILD, "cli", "zorsd-cli")
WINDOW = os.path.join(BUILD, "app", "zorsd")
MAKER = os.path.join(BUILD, "bench", "make_bench_card")
BARE = os.path.join(BUILD, "bench", "bare_scan_reads")


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


CPU = {"cli": [], "window": []}


def time_cli(card):
    cpu = cpu_of_children()
    start = time.perf_counter()
    subprocess.run([CLI, "scan", card], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - start
    CPU["cli"].append(cpu_of_children() - cpu)
    return elapsed


def time_window(card, work):
    data = os.path.join(work, "data")
    subprocess.run(["rm", "-rf", data], check=True)
    env = dict(os.environ, XDG_DATA_HOME=data, QT_QPA_PLATFORM="offscreen")
    prepared = os.path.join(data, "ZorSD", "sdrecord.raw")
    cpu = cpu_of_children()
    start = time.perf_counter()
    proc = subprocess.Popen([WINDOW, card], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not os.path.exists(prepared):
        if proc.poll() is not None:
            raise SystemExit("the window ended before it prepared a row")
        time.sleep(0.001)
    elapsed = time.perf_counter() - start
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=60)
    CPU["window"].append(cpu_of_children() - cpu)  # up to its end, which adds the close
    return elapsed


def compare(name, card, work, runs):
    CPU["cli"].clear()
    CPU["window"].clear()
    cli, window = [], []
    for _ in range(runs):
        cli.append(time_cli(card))
        window.append(time_window(card, work))
    ratios = sorted(w / c for w, c in zip(window, cli))
    print(f"{name}: CLI {statistics.median(cli):.3f} s, window {statistics.median(window):.3f} s, "
          f"ratio median {statistics.median(ratios):.2f} (min {ratios[0]:.2f}, max {ratios[-1]:.2f}; {runs} runs); "
          f"CPU: CLI {statistics.median(CPU['cli']):.3f} s, window {statistics.median(CPU['window']):.3f} s",
          flush=True)


def json_against_bare_reads(card, runs):
    """`scan --json` against a bare program of the same reads, in turns."""
    def run(cmd):
        start = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        return time.perf_counter() - start
    bare, json_scan = [], []
    for _ in range(runs):
        bare.append(run([BARE, card]))
        json_scan.append(run([CLI, "scan", "--json", card]))
    ratios = sorted(j / b for j, b in zip(json_scan, bare))
    print(f"scan --json of the 1,000-recording card: {statistics.median(json_scan) * 1000:.1f} ms, bare reads "
          f"{statistics.median(bare) * 1000:.1f} ms, ratio median {statistics.median(ratios):.2f} "
          f"(min {ratios[0]:.2f}, max {ratios[-1]:.2f}; {runs} runs)", flush=True)


class SlowCard:
    """The card behind a loop device whose every read waits DelayMs (root, FUSE):
    tests/testkit/misbehaving_card.py serves the image, losetup attaches it."""

    def __init__(self, image, work, delay_ms):
        self.mount = os.path.join(work, "fuse")
        os.makedirs(self.mount, exist_ok=True)
        self.server = subprocess.Popen(["/usr/bin/python3", "tests/testkit/misbehaving_card.py", self.mount, image])
        served = os.path.join(self.mount, "card.img")
        for _ in range(1000):
            if os.path.exists(served):
                break
            time.sleep(0.01)
        with open(os.path.join(self.mount, "control"), "w") as control:
            control.write(f"delay {delay_ms}")
        self.path = subprocess.run(["losetup", "-r", "--find", "--show", served], check=True,
                                   capture_output=True, text=True).stdout.strip()

    def close(self):
        subprocess.run(["losetup", "-d", self.path], check=False)
        subprocess.run(["umount", "-l", self.mount], check=False)
        self.server.terminate()
        self.server.wait()


def main():
    with tempfile.TemporaryDirectory(prefix="zorsd-bench-") as work:
        full = os.path.join(work, "full.img")
        some = os.path.join(work, "card1000.img")
        subprocess.run([MAKER, full, "full", "0"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([MAKER, some, "1000", "4"], check=True, stdout=subprocess.DEVNULL)
        compare("full 32 GB image (every slot used)", full, work, RUNS)
        compare("32 GB image, 1,000 recordings", some, work, RUNS)
        json_against_bare_reads(some, max(10, RUNS * 6))
        if os.geteuid() == 0:
            # A 4 GB card through a reader that answers each read 1 ms late.
            small = os.path.join(work, "card4g.img")
            subprocess.run([MAKER, small, "100", "4", "500"], check=True, stdout=subprocess.DEVNULL)
            slow = SlowCard(small, work, 1)
            try:
                compare("slow card (4 GB, 100 recordings, 1 ms a read)", slow.path, work, max(1, RUNS // 2))
            finally:
                slow.close()
        else:
            print("slow card: needs root (a loop device over a FUSE file)")


main()
