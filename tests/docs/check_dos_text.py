#!/usr/bin/env python3
"""Checks that the manuals are DOS text: CR LF line ends, code page 437, lines within 79 columns."""
import sys

MAX_COLUMNS = 79


def problems(path):
    data = open(path, "rb").read()
    if not data.endswith(b"\r\n"):
        yield "does not end with CR LF"
    for number, line in enumerate(data.split(b"\r\n"), 1):
        if b"\n" in line or b"\r" in line:
            yield f"line {number}: a bare LF or CR"
        if b"\t" in line:
            yield f"line {number}: a tab (columns depend on the viewer)"
        if len(line) > MAX_COLUMNS:
            yield f"line {number}: {len(line)} columns"
        if any(b < 0x20 for b in line):
            yield f"line {number}: a control character"
    if data.startswith(b"\xef\xbb\xbf") or b"\xe2\x94" in data or b"\xe2\x95" in data:
        yield "holds UTF-8, not code page 437"


failed = False
for path in sys.argv[1:]:
    for problem in problems(path):
        print(f"{path}: {problem}")
        failed = True
sys.exit(1 if failed else 0)
