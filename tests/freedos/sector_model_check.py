#!/usr/bin/env python3
"""pcsim's model of DOS's sector buffers (--stats disk_sectors_read, BUFFERS=20) held against what
FreeDOS reads from the disk for the same PLUGLIST runs (disk_traffic.py): the default run at the
console and with its output redirected to a file. The model leaves the FAT out (which of its
sectors hold a run's cluster chains, and so which it reads again, moves with everything else the
package holds), so FreeDOS's FAT reads are taken off its count before
the two are held together. Beyond that the model must not
promise less than the real kernel reads, so that a run within its budget in pcsim is within it on
DOS, and it may lie above by an eighth at most (it leaves out how directory sectors share the
buffers)."""
import argparse
import os
import subprocess
import sys
import tempfile

import disk_traffic
import freedos_pc

SECTOR = 512
MORE_ANSWERS = " " * 64
RUNS = (("the default run at the console", False), ("the default run redirected to a file", True))


def pcsim_sectors(options, redirected, tmp):
    stats = os.path.join(tmp, "stats")
    output = ["--stdout-file", os.path.join(tmp, "out")] if redirected else ["--keys", MORE_ANSWERS]
    subprocess.run([options.pcsim, "--machine", options.machine, "--stats", stats] + output
                   + [os.path.join(options.dos, "PLUGLIST.EXE")], stdin=subprocess.DEVNULL, capture_output=True,
                   check=True, timeout=60)
    with open(stats) as f:
        fields = dict(line.split()[:2] for line in f if len(line.split()) == 2)
    return int(fields["disk_sectors_read"]), int(fields["sector_buffers"])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("--pcsim", "--dos", "--machine"):
        parser.add_argument(name, required=True)
    options = parser.parse_args()
    directory = freedos_pc.require_freedos()
    problems = []
    with tempfile.TemporaryDirectory(prefix="sector_model_") as tmp:
        for label, redirected in RUNS:
            model, buffers = pcsim_sectors(options, redirected, tmp)
            real = disk_traffic.pluglist_run(directory, options.dos, redirected)
            files = real.reads - real.fat_reads
            line = f"{label}: pcsim {model} sectors with BUFFERS={buffers}, FreeDOS {real.reads} reads of " \
                   f"{real.bytes} bytes, {real.fat_reads} of them of the FAT"
            print(line)
            if buffers != 20:
                problems.append(f"{label}: the default machine should have BUFFERS=20, as the FreeDOS boot")
            if real.bytes != real.reads * SECTOR:
                problems.append(f"{label}: FreeDOS's reads should be single sectors")
            if not files <= model <= files * 9 // 8:
                problems.append(f"{line}: the model should lie at or above FreeDOS's {files} reads beside the "
                                "FAT, by an eighth at most")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
