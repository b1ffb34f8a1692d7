#!/usr/bin/env python3
"""The FreeDOS harness itself: a boot with a hard disk C: runs a command from AUTOEXEC.BAT, which
writes its output to both drives, and POWEROFF ends QEMU with the byte it was given; the files come
back, the version CONFIG.SYS set is the one DOS reports, and the block trace saw the reads."""
import argparse
import os
import sys
import tempfile

import freedos_pc


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dos", required=True, help="folder of the built DOS programs (POWEROFF.COM)")
    options = parser.parse_args()
    directory = freedos_pc.require_freedos()
    problems = []
    with tempfile.TemporaryDirectory(prefix="freedos_harness_") as tmp:
        tree = os.path.join(tmp, "c")
        os.makedirs(os.path.join(tree, "SUB"))
        with open(os.path.join(tree, "SUB", "IN.TXT"), "wb") as f:
            f.write(b"from the host\r\n")
        disk, hard, trace = (os.path.join(tmp, n) for n in ("a.img", "c.img", "trace.txt"))
        freedos_pc.make_diskette(disk, directory, config=["VERSION=5.50"] + freedos_pc.DEFAULT_CONFIG,
                                 autoexec=["ver /r > C:\\VER.TXT", "type C:\\SUB\\IN.TXT > A:\\COPY.TXT",
                                           freedos_pc.POWER_OFF + " 3"],
                                 power_off=os.path.join(options.dos, "POWEROFF.COM"))
        freedos_pc.make_hard_disk(hard, tree)
        result = freedos_pc.boot(disk, [hard], timeout=60, trace=trace)
        if result.guest_code != 3:
            problems.append(f"POWEROFF 3 should end QEMU with status 7 (byte 3): {result.problem()}")
        version = freedos_pc.read_file(freedos_pc.partition(hard), "VER.TXT") or b""
        if b"DOS version 5.50" not in version:
            problems.append(f"C:\\VER.TXT should name DOS version 5.50: {version!r}")
        copied = freedos_pc.read_file(disk, "COPY.TXT")
        if copied != b"from the host\r\n":
            problems.append(f"A:\\COPY.TXT should hold C:\\SUB\\IN.TXT: {copied!r}")
        back = os.path.join(tmp, "back")
        freedos_pc.read_tree(freedos_pc.partition(hard), back)
        if sorted(os.listdir(back)) != ["SUB", "VER.TXT"]:
            problems.append(f"C: should hold SUB and VER.TXT: {sorted(os.listdir(back))}")
        reads = freedos_pc.disk_reads(trace)
        devices = {device for device, _, _ in reads}
        if len(devices) != 2 or not any(offset == 0 for _, offset, _ in reads):
            problems.append(f"the trace should show reads of both disks, the boot sector first: {reads[:4]}")
    for p in problems:
        print(p)
    print(f"FreeDOS harness: {len(problems)} problems, boot {result.seconds:.1f} s")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
