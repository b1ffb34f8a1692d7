#!/usr/bin/env python3
"""Checks that the resident part of a resident program reaches nothing outside itself.

Once the program stays resident, DOS gives the load code back and the next program overwrites
it, so a call or jump from the resident part into the load code runs whatever lies there then,
and an address of the load's constants or data reads or writes it. The resident part is the ELF
section .resident. Every direct call and jump in it must land inside it, except the jump at its
first byte, which starts the load code. Every address it holds (the relocations the link keeps
with --emit-relocs) must lead into it, behind its end (where a load keeps its data, addressed
from the symbol __resident_end) or into the scratch data in the PSP; a relative one into it.
"""
import argparse
import re
import struct
import subprocess
import sys

BRANCH = re.compile(r"^\s*([0-9a-f]+):\s+(?:[0-9a-f]{2} )+\s*(call|jmp|j[a-z]+|loop\w*)\w*\s+([0-9a-f]+)\b")


RELOCATION = re.compile(r"^([0-9a-f]{8})\s+[0-9a-f]{8}\s+(R_386_\w+)\s+[0-9a-f]{8}\s+(\S+)")
FIELD = {"R_386_16": ("<H", False), "R_386_32": ("<I", False), "R_386_PC16": ("<h", True), "R_386_PC32": ("<i", True)}


def section_bounds(objdump, elf, name):
    """Start, end and file offset of a section."""
    out = subprocess.run([objdump, "-h", elf], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) > 5 and fields[1] == name:
            size, start, offset = int(fields[2], 16), int(fields[3], 16), int(fields[5], 16)
            return start, start + size, offset
    sys.exit(f"{elf}: no {name} section")


def stray_addresses(readelf, elf, resident, scratch):
    """The relocations of .resident whose address leads outside the places a resident part may use."""
    start, end, offset = resident
    out = subprocess.run([readelf, "-rW", elf], capture_output=True, text=True, check=True).stdout
    listing = out.split("Relocation section '.rel.resident'")
    if len(listing) < 2:
        sys.exit(f"{elf}: no relocations of .resident: link it with --emit-relocs")
    with open(elf, "rb") as f:
        image = f.read()
    stray = []
    seen = 0
    for line in listing[1].split("Relocation section")[0].splitlines():
        m = RELOCATION.match(line.strip())
        if not m:
            continue
        at, kind, symbol = int(m.group(1), 16), m.group(2), m.group(3)
        if kind not in FIELD:
            stray.append(f"{line.strip()}: a relocation this check does not know")
            continue
        layout, relative = FIELD[kind]
        seen += 1
        value = struct.unpack_from(layout, image, offset + at - start)[0]
        if relative:
            target = at + struct.calcsize(layout) + value
            inside = at == start + 1 or start <= target < end
        else:
            # __resident_end plus a field's offset is the data the load keeps behind the part.
            inside = start <= value <= end or scratch[0] <= value < scratch[1] or symbol == "__resident_end"
            target = value
        if not inside:
            stray.append(f"{line.strip()}: leads to {target:04x}")
    if seen == 0:
        sys.exit(f"{elf}: no relocations found in .resident: the listing was not understood")
    return stray


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("elf")
    options = parser.parse_args()
    resident = section_bounds(options.objdump, options.elf, ".resident")
    scratch = section_bounds(options.objdump, options.elf, ".psp_scratch")
    start, end = resident[:2]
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
    stray = stray_addresses(options.readelf, options.elf, resident, scratch)
    for line in stray:
        print(f"--- an address outside the resident part: {line}")
    return 1 if outside or stray else 0


if __name__ == "__main__":
    sys.exit(main())
