"""The USB printer driver's figures for make bench: PRINTDRV's resident size (its PSP, code, data and
stack up to the ELF symbol __resident_end, in paragraphs as it asks DOS to keep them, and as it said
when it stayed resident on FreeDOS with two printers), and DYEMETER's default scan with two USB
printers: the virtual time from just before its start to just after its end on FreeDOS in QEMU,
through HOSTDRV and PRINTDRV, with the two printers of the FreeDOS case
two_printers_found_by_the_default_scan served on USB (tests/usb_printer/README.md). The time is the
BIOS tick count (0040h:006Ch, 18.2 a second, driven by the timer chip on QEMU's instruction-counted
virtual clock) that CLOCK.COM writes around the run, so it is good to one tick."""
import os
import re
import subprocess
import sys

from bench_hostdrv import against, resident_end

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASE = "two_printers_found_by_the_default_scan"
SCAN_MS_BUDGET = 3000
RESIDENT_BUDGET = 6144
PARAGRAPH = 16
SECONDS = 120
MS_PER_TICK = 65536 * 1000 / 1193182
TICKS = re.compile(r"^dyemeter/" + CASE + r": (\d+) BIOS ticks", re.M)
RESIDENT = re.compile(r"^dyemeter/" + CASE + r": PRINTDRV (\d+) bytes resident", re.M)


def show_usb_printer(build):
    """Prints the figures; gives 1 when a run failed or a figure went over its budget, else 0."""
    print("\nUSB printer driver PRINTDRV.COM")
    end = resident_end(os.path.join(build, "printdrv", "PRINTDRV.elf"))
    if end is None:
        print("  not built")
        return 0
    kept = (end + PARAGRAPH - 1) // PARAGRAPH * PARAGRAPH
    print(f"  {'resident part (PSP, code, data, stack)':<42}{kept} bytes{against(kept, RESIDENT_BUDGET)}")
    failures = 1 if kept > RESIDENT_BUDGET else 0
    return failures + show_scan(build)


def show_scan(build):
    """DYEMETER's default scan with the case's two printers, on FreeDOS through HOSTDRV and PRINTDRV."""
    command = [sys.executable, os.path.join(REPO, "tests", "freedos", "run_freedos.py"),
               "--pcsim", os.path.join(build, "bin", "pcsim"), "--describe", os.path.join(build, "bin", "standin_describe"),
               "--dos", os.path.join(build, "dos"), "--machines", os.path.join(REPO, "machines"),
               "--golden", os.path.join(REPO, "tests", "usb_printer"),
               "--readme", os.path.join(REPO, "tests", "usb_printer", "README.md"),
               "--usbprinter", os.path.join(build, "bin", "usbprinter"), "--only", f"^dyemeter/{CASE}$", "--clock",
               "--jobs", "1", "dyemeter"]
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=SECONDS)
    except subprocess.TimeoutExpired:
        print(f"  did not end within {SECONDS} s")
        return 1
    if done.returncode == 77:
        print("  " + done.stdout.strip())
        return 0
    found = TICKS.search(done.stdout)
    if not found:
        print("  no tick counts:\n    " + done.stdout.strip().replace("\n", "\n    "))
        return 1
    resident = RESIDENT.search(done.stdout)
    if resident:
        size = int(resident.group(1))
        print(f"  {'resident on FreeDOS, two printers':<42}{size} bytes{against(size, RESIDENT_BUDGET)}")
    ticks = int(found.group(1))
    ms = round(ticks * MS_PER_TICK)
    label = "DYEMETER's default scan, two printers"
    print(f"  {label:<42}{ticks} ticks = {ms} ms of virtual time (to a tick){against(ms, SCAN_MS_BUDGET)}")
    if done.returncode != 0:
        print("  the run did not give pcsim's report:\n    " + done.stdout.strip().replace("\n", "\n    "))
        return 1
    return 1 if ms > SCAN_MS_BUDGET else 0
