#!/usr/bin/env python3
"""Checks the names that `ctest -N` lists in a build.

  check_test_names.py --ctest ctest --build build

Every name must be one line of at most 100 characters made of letters, digits and _ / . - only, and
none may carry a printed test parameter ("# GetParam() = ...", "16-byte object <...>") or a bare row
number as its last part: such names change from build to build or say nothing.
"""
import argparse
import re
import subprocess
import sys

LONGEST = 100
NAME = re.compile(r"[A-Za-z0-9_./-]+")
LISTED = re.compile(r"^\s*Test\s+#\d+: (.*)$")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build", required=True)
    options = parser.parse_args()
    listing = subprocess.run([options.ctest, "-N"], cwd=options.build, capture_output=True, text=True,
                             check=True).stdout
    names = [m.group(1) for m in map(LISTED.match, listing.splitlines()) if m]
    if not names:
        print("ctest -N lists no tests")
        return 1
    faults = []
    for name in names:
        if not NAME.fullmatch(name):
            faults.append(f"not one plain name: {name}")
        elif len(name) > LONGEST:
            faults.append(f"{len(name)} characters: {name}")
        elif re.search(r"/\d+$", name):
            faults.append(f"a row number, not a row name: {name}")
    for fault in faults:
        print(fault)
    print(f"{len(names)} names, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
