#!/usr/bin/env python3
"""The stand-ins on FreeDOS, loaded and removed twenty times each with their output redirected to a
file, leave no file open: with FILES=20 a load that kept its inherited handles held one system file
table entry per load, and after fifteen of them no program could open a file. The last load's
message must still reach its file, and every removal's too."""
import argparse
import os
import subprocess
import sys
import tempfile

import freedos_pc

LOADS = 20
# The boot takes 25-35 s in a parallel `make test`; 60 s was not enough with three times that load
# beside it (CTest's limit of this test is 90 s).
BOOT_SECONDS = 80
STANDINS = (("USBSTAND", "USBHOST.DSC"), ("LPTSTAND", "PRINTERS.DSC"))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dos", required=True)
    parser.add_argument("--describe", required=True)
    parser.add_argument("--machine", required=True, help="a machine file with both driver sections")
    options = parser.parse_args()
    directory = freedos_pc.require_freedos()
    problems = []
    with tempfile.TemporaryDirectory(prefix="freedos_loads_") as tmp:
        tree = os.path.join(tmp, "d")
        os.makedirs(tree)
        subprocess.run([options.describe, "--out", tree, "--program-dir", options.dos, options.machine], check=True,
                       capture_output=True)
        commands = []
        for name, description in STANDINS:
            with open(os.path.join(options.dos, f"{name}.COM"), "rb") as f, \
                    open(os.path.join(tree, f"{name}.COM"), "wb") as out:
                out.write(f.read())
            for k in range(LOADS):
                commands += [f"C:\\{name}.COM C:\\{description} > C:\\{name[0]}L{k:02d}.TXT",
                             f"C:\\{name}.COM /U > C:\\{name[0]}U{k:02d}.TXT"]
        disk, hard = os.path.join(tmp, "a.img"), os.path.join(tmp, "c.img")
        freedos_pc.make_diskette(disk, directory, autoexec=commands,
                                 power_off=os.path.join(options.dos, "POWEROFF.COM"))
        freedos_pc.make_hard_disk(hard, tree)
        result = freedos_pc.boot(disk, [hard], timeout=BOOT_SECONDS)
        if result.problem():
            problems.append(result.problem())
        for name, _ in STANDINS:
            for k in range(LOADS):
                for kind, words in (("L", b" stand-in installed, "), ("U", b": removed from memory.")):
                    text = freedos_pc.read_file(freedos_pc.partition(hard), f"{name[0]}{kind}{k:02d}.TXT") or b""
                    if words not in text:
                        problems.append(f"{name} {'load' if kind == 'L' else 'removal'} {k + 1}: {text[:80]!r}")
    for p in problems[:10]:
        print(p)
    print(f"{2 * LOADS} loads and removals of each stand-in: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
