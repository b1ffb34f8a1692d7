#!/usr/bin/env python3
"""Runs one case of the USB printer driver on FreeDOS in QEMU: the host driver's case runner
(tests/hostdrv/run_freedos_case.py: the case's QEMU machine, its served printers, AUTOEXEC.BAT and
its expected files) with PRINTDRV, DYEMETER and EXTOPEN (tests/fixtures/dos/) on the diskette too.
Same arguments and exit status."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "hostdrv"))
import run_freedos_case as host_driver_case  # noqa: E402

host_driver_case.PROGRAMS = host_driver_case.PROGRAMS + ["PRINTDRV.COM", "DYEMETER.EXE", "EXTOPEN.COM"]

if __name__ == "__main__":
    sys.exit(host_driver_case.main())
