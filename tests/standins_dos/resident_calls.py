#!/usr/bin/env python3
"""Checks that the resident part of a stand-in reaches nothing outside itself.

Once the stand-in stays resident, DOS gives the load code back and the next program overwrites
it, so a call or jump from the resident part into the load code runs whatever lies there then.
The resident part is the ELF section .resident; every direct call and jump in it must land inside
it, except the jump at its first byte, which starts the load code.
"""
import argparse
import re
import subprocess
import sys

BRANCH = re.compile(r"^\s*([0-9a-f]+):\s+(?:[0-9a-f]{2} )+\s*(call|jmp|j[a-z]+|loop\w*)\w*\s+([0-9a-f]+)\b")


def section_bounds(objdump, elf):
    out = subprocess.run([objdump, "-h", elf], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) > 3 and fields[1] == ".resident":
            size, start = int(fields[2], 16), int(fields[3], 16)
            return start, start + size
    sys.exit(f"{elf}: no .resident section")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("elf")
    options = parser.parse_args()
    start, end = section_bounds(options.objdump, options.elf)
    listing = subprocess.run([options.objdump, "-d", "-m", "i8086", "-j", ".resident", options.elf],
                             capture_output=True, text=True, check=True).stdout
    branches = 0
    outside = []
    for line in listing.splitlines():
        m = BRANCH.match(line)
        if not m:
            continue
        at, target = int(m.group(1), 16), int(m.group(3), 16)
        branches += 1
        if at != start and not start <= target < end:
            outside.append(line.strip())
    if branches == 0:
        sys.exit(f"{options.elf}: no branches found in .resident: the listing was not understood")
    for line in outside:
        print(f"--- leaves the resident part: {line}")
    return 1 if outside else 0


if __name__ == "__main__":
    sys.exit(main())
