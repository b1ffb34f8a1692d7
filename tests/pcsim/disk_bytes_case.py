#!/usr/bin/env python3
"""pcsim --stats counts the bytes a run takes from disk (program loads and file reads) and the sectors.

Each case runs programs of build/dos from a fresh drive C: and compares the two figures with
what the files themselves say: the size of every program loaded (the root program and each
EXEC), and the bytes NAMEBOOK.DAT's own layout makes a lookup read (header, a key at each step of
the binary search over the bus's blocks, one block).
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

BOOK_HEADER = 0x18
BOOK_BUSES = 0x10
BOOK_KEY = 2
BOOK_BLOCK = 256


def stats_of(pcsim, drive, program, tail):
    stats = os.path.join(drive, "stats.txt")
    done = subprocess.run([pcsim, "--drive-c", drive, "--stats", stats, "--stdout-file", os.path.join(drive, "out.txt"),
                           os.path.join(drive, program)] + tail, capture_output=True, timeout=60)
    if done.returncode == 125:
        raise RuntimeError(done.stderr.decode("latin-1"))
    figures = {}
    with open(stats) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 2:
                figures[fields[0]] = int(fields[1])
    return figures


def book_lookup_bytes(path, bus, vendor):
    """Header, then a key at each step of the search for the last of the bus's blocks whose key
    is at or below the ID, then one block."""
    with open(path, "rb") as f:
        book = f.read()
    first, count = struct.unpack_from("<HH", book, BOOK_BUSES + 4 * bus)
    read = BOOK_HEADER + BOOK_BLOCK
    low, high = 0, count
    while high - low > 1:
        middle = (low + high) // 2
        read += BOOK_KEY
        key = struct.unpack_from("<H", book, BOOK_HEADER + BOOK_KEY * (first + middle))[0]
        low, high = (middle, high) if key <= vendor else (low, middle)
    return read


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True)
    options = parser.parse_args()
    size = lambda name: os.path.getsize(os.path.join(options.dos, name))

    cases = [
        # (what it shows, files on C:, program, tail, expected loaded, expected read)
        ("a .COM alone loads its whole file and reads nothing", ["EXECCHLD.COM"], "EXECCHLD.COM", [],
         size("EXECCHLD.COM"), 0),
        ("every EXEC adds the child's file; a program that is missing adds nothing",
         ["EXECPAR.EXE", "EXECCHLD.COM"], "EXECPAR.EXE", [], size("EXECPAR.EXE") + 3 * size("EXECCHLD.COM"), 0),
        ("a vendor lookup reads the book's header, a key at each step of its search and one block",
         ["NAMEBOOK.COM", "NAMEBOOK.DAT"], "NAMEBOOK.COM", ["PCI", "8086h"], size("NAMEBOOK.COM"),
         book_lookup_bytes(os.path.join(options.dos, "NAMEBOOK.DAT"), 0, 0x8086)),
    ]
    failures = 0
    # The sector figure of a run, end to end: a .COM alone costs its header's sector (through a
    # buffer) and then every sector of its image, and its redirected output each sector it writes
    # in pieces once, as FreeDOS on QEMU's diskette read them.
    with tempfile.TemporaryDirectory() as drive:
        shutil.copy(os.path.join(options.dos, "EXECCHLD.COM"), drive)
        figures = stats_of(options.pcsim, drive, "EXECCHLD.COM", [])
        output = os.path.getsize(os.path.join(drive, "out.txt"))
    expected = {"sector_buffers": 20,
                "disk_sectors_read": 1 + (size("EXECCHLD.COM") + 511) // 512 + (output + 511) // 512}
    got = {name: figures.get(name) for name in expected}
    if got != expected:
        print(f"FAIL a .COM alone costs its header's sector and all its sectors: {got}, expected {expected}")
        failures += 1
    else:
        print(f"ok   a .COM alone costs its header's sector and all its sectors: {got}")
    for label, files, program, tail, loaded, read in cases:
        with tempfile.TemporaryDirectory() as drive:
            for name in files:
                shutil.copy(os.path.join(options.dos, name), drive)
            figures = stats_of(options.pcsim, drive, program, tail)
        got = (figures.get("disk_bytes_loaded"), figures.get("disk_bytes_read"))
        if got != (loaded, read):
            print(f"FAIL {label}: loaded, read {got}, expected {(loaded, read)}")
            failures += 1
        else:
            print(f"ok   {label}: loaded {loaded}, read {read}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
