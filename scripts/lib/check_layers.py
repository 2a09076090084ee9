#!/usr/bin/env python3
"""Checks the include rules of the source tree (docs/architecture.md).

Usage: check_layers.py [ROOT]   (default: the repository holding this script)
Prints one line per broken rule and exits 1 when there is any.

The layers and what each may include of the project:

  app          -> app, procedures, protocol, comm, toolkit, platform
  procedures   -> protocol, toolkit, platform
  protocol     -> protocol (the core: and only the standard library)
  comm         -> toolkit, platform
  toolkit      -> platform
  toolkit/qt   -> toolkit, platform, and Qt
  toolkit/win32-> toolkit, platform, and windows.h
  platform     -> platform
  sim          -> protocol core, platform

The one exception: a file named unit1_<subject>.cpp defines members of the
main window, wherever its subsystem puts it, and counts as app (it may include
app/unit1.h and whatever app may). Nothing else outside app/ includes app/.

Tests, benchmarks and fuzzers stand outside the layers and may include any
of them. Across the whole tree, tests included: only toolkit/qt/, app/main.cpp, the
binding's tests (tests/qt/) and the floor benchmark (bench/floor/) include Qt;
only the Windows files (*_win32.*, toolkit/win32/) include windows.h, and
those never include platform/serial/comm_api_names.h, whose names the
system's macros would rewrite.
"""

import os
import re
import sys

ALLOWED = {
    "app": {"app", "procedures", "protocol", "comm", "toolkit", "platform"},
    "procedures": {"procedures", "protocol", "toolkit", "platform"},
    "protocol": {"protocol"},
    "comm": {"comm", "toolkit", "platform"},
    "toolkit": {"toolkit", "platform"},
    "toolkit/qt": {"toolkit", "platform"},
    "toolkit/win32": {"toolkit", "platform"},
    "platform": {"platform"},
    "sim": {"sim", "protocol", "platform"},
}
QT_ALLOWED = ("toolkit/qt/", "app/main.cpp", "tests/qt/", "bench/floor/")
SKIPPED = ("build", ".git")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    """The layer of a source file, or None for tests, benchmarks and fuzzers."""
    if os.path.basename(path).startswith("unit1_") or path.startswith("app/"):
        return "app"
    for sub in ("toolkit/qt", "toolkit/win32"):
        if path.startswith(sub + "/"):
            return sub
    top = path.split("/", 1)[0]
    return top if top in ALLOWED else None


def is_windows_file(path):
    stem = os.path.splitext(os.path.basename(path))[0]
    return stem.endswith("_win32") or path.startswith("toolkit/win32/")


def is_qt_header(name):
    return re.match(r"Q[A-Za-z]", name) is not None or name.startswith("Qt")


def standard_header(name):
    # <vector>, <cstdint>: no extension and no folder. <unistd.h> or
    # <sys/ioctl.h> are the system's, not the language's.
    return "." not in name and "/" not in name


def check_file(path, text):
    problems = []
    layer = layer_of(path)
    includes = []
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            includes.append((number, m.group(1), m.group(2)))
    windows = any(kind == "<" and name.lower() == "windows.h" for _, kind, name in includes)
    for number, kind, name in includes:
        where = f"{path}:{number}: includes {kind}{name}{'>' if kind == '<' else kind}"
        if kind == "<":
            if is_qt_header(name) and not path.startswith(QT_ALLOWED):
                problems.append(f"{where}; only toolkit/qt/ and the program's main include Qt")
            elif name.lower() == "windows.h" and not is_windows_file(path):
                problems.append(f"{where}; only the Windows files (*_win32, toolkit/win32/) "
                                "include windows.h")
            elif layer == "protocol" and not standard_header(name):
                problems.append(f"{where}; the protocol core includes only the standard library")
            continue
        if windows and name == "platform/serial/comm_api_names.h":
            problems.append(f"{where}; a file that includes windows.h cannot use these names")
        target = name.split("/", 1)[0]
        if layer and name.startswith("app/") and layer != "app":
            problems.append(f"{where}; only app/ and unit1_* files include app/")
        elif layer and target in {"app", "procedures", "protocol", "comm", "toolkit",
                                  "platform", "sim"}:
            if target not in ALLOWED[layer]:
                problems.append(f"{where}; {layer}/ may include only "
                                f"{', '.join(sorted(ALLOWED[layer]))}")
            elif layer == "sim" and target == "protocol" and \
                    os.path.basename(name).startswith("unit1_"):
                problems.append(f"{where}; the simulator uses only the protocol core")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    problems = []
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs if not d.startswith(SKIPPED))
        for f in sorted(files):
            if not f.endswith((".cpp", ".h")):
                continue
            path = os.path.normpath(os.path.join(rel_folder, f)).replace(os.sep, "/")
            with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as fh:
                problems += check_file(path, fh.read())
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include rule(s) broken; the rules: docs/architecture.md")
        return 1
    print("Include rules hold.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
