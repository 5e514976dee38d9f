#!/usr/bin/env python3
"""zorsd-cli's manual page says what its --help says.

Usage: check_manual_page.py ZORSD_CLI MANUAL_PAGE

Every subcommand, option and positional that --help lists has its place in the
page with the same description, the page names no subcommand or option that
--help lacks, and its header carries the version that --version prints.
"""
import re
import shlex
import subprocess
import sys

ALTERNATING = {"BR", "RB", "IR", "RI", "BI", "IB"}
ESCAPES = [("\\-", "-"), ("\\(->", "→"), ("\\(em", "—"), ("\\&", ""), ("\\e", "\\")]


def roff_text(line):
    """The visible text of one roff line: macro arguments joined as printed, escapes resolved."""
    if line.startswith(".\\\""):
        return ""
    if line.startswith("."):
        parts = line[1:].split(None, 1)
        macro, rest = parts[0], (parts[1] if len(parts) > 1 else "")
        try:
            args = shlex.split(rest.replace("\\", "\\\\"), posix=True)
        except ValueError:
            args = [rest]
        line = ("" if macro in ALTERNATING else " ").join(args)
    line = re.sub(r"\\f[BIRP]", "", line)
    for escape, text in ESCAPES:
        line = line.replace(escape, text)
    return line


def normal(text):
    return " ".join(text.split())


def read_page(path):
    """Sections of the page: {'.SH NAME': text}, and per subcommand {'sub': text}; plus the .TH line."""
    sections, subsections = {}, {}
    th, heading, sub = "", None, None
    for raw in open(path, encoding="utf-8").read().splitlines():
        if raw.startswith(".TH "):
            th = raw
            continue
        if raw.startswith(".SH "):
            heading, sub = normal(roff_text(raw)), None
            sections[heading] = ""
            continue
        if raw.startswith(".SS ") and heading == "SUBCOMMANDS":
            sub = normal(roff_text(raw)).split()[0]
            subsections[sub] = normal(roff_text(raw))
            continue
        text = roff_text(raw)
        if sub:
            subsections[sub] += " " + text
        elif heading:
            sections[heading] += " " + text
    return th, {k: normal(v) for k, v in sections.items()}, {k: normal(v) for k, v in subsections.items()}


def run(cli, *args):
    result = subprocess.run([cli, *args], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{cli} {' '.join(args)} exited with {result.returncode}: {result.stderr}")
    return result.stdout


def read_help(text):
    """The first line (the description) and the entries {names: description} of each section of a --help text."""
    lines = text.splitlines()
    description = lines[0].strip()
    entries, section, current = {}, None, None
    for line in lines[1:]:
        if re.match(r"^[A-Z][A-Za-z ]*:$", line):
            section = line[:-1]
            entries.setdefault(section, [])
            continue
        if section is None or not line.strip():
            continue
        if re.match(r"^  \S", line):
            parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
            option_text, desc = parts[0], (parts[1] if len(parts) > 1 else "")
            names = option_text.split()[0].split(",")
            current = [names, desc.strip()]
            entries[section].append(current)
        elif current is not None:
            current[1] = normal(current[1] + " " + line.strip())
    return description, entries


def option_tokens(text):
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", text))


def main():
    cli, page = sys.argv[1], sys.argv[2]
    failures = []
    th, sections, subsections = read_page(page)

    version = run(cli, "--version").strip()
    if f'"ZorSD {version}"' not in th:
        failures.append(f"the page header {th!r} lacks the version {version}")
    for needed in ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "SUBCOMMANDS", "EXIT STATUS", "ENVIRONMENT"]:
        if needed not in sections:
            failures.append(f"no {needed} section")

    description, top = read_help(run(cli, "--help"))
    if description not in sections.get("NAME", "") + sections.get("DESCRIPTION", ""):
        failures.append(f"the program's description {description!r} is not in NAME or DESCRIPTION")
    global_names = set()
    for names, desc in top.get("Options", []):
        global_names.update(names)
        for name in names:
            if name not in sections.get("OPTIONS", ""):
                failures.append(f"OPTIONS lacks {name}")
        if desc not in sections.get("OPTIONS", ""):
            failures.append(f"OPTIONS lacks the text of {names}: {desc!r}")
    for token in option_tokens(sections.get("OPTIONS", "")) - global_names:
        failures.append(f"OPTIONS names {token}, which --help does not list")

    subcommands = {names[0]: desc for names, desc in top.get("Subcommands", [])}
    for sub in set(subsections) - set(subcommands):
        failures.append(f"the page describes a subcommand {sub!r} that --help does not list")
    for sub, summary in subcommands.items():
        if f"zorsd-cli {sub}" not in sections.get("SYNOPSIS", ""):
            failures.append(f"SYNOPSIS lacks zorsd-cli {sub}")
        text = subsections.get(sub)
        if text is None:
            failures.append(f"SUBCOMMANDS lacks {sub}")
            continue
        sub_description, sub_entries = read_help(run(cli, sub, "--help"))
        for said in {summary, sub_description}:
            if said not in text:
                failures.append(f"{sub}: the page lacks its description {said!r}")
        known = set(global_names)
        for section, entries in sub_entries.items():
            for names, desc in entries:
                known.update(names)
                if "--help" in names:
                    continue
                if not any(name in text.split() or f"{name} " in text for name in names):
                    failures.append(f"{sub}: the page lacks {section[:-1].lower()} {names}")
                if desc not in text:
                    failures.append(f"{sub}: the page lacks the text of {names}: {desc!r}")
        for token in option_tokens(text) - known:
            failures.append(f"{sub}: the page names {token}, which '{sub} --help' does not list")

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"{page}: agrees with --help of {len(subcommands)} subcommands")
    return 0


if __name__ == "__main__":
    sys.exit(main())
