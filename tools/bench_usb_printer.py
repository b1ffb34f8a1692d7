"""DYEMETER's default scan with two USB printers for make bench: the virtual time from just before its
start to just after its end on FreeDOS in QEMU, through HOSTDRV and PRINTDRV, with the two printers of
the FreeDOS case two_printers_found_by_the_default_scan served on USB (tests/usb_printer/README.md).
The time is the BIOS tick count (0040h:006Ch, 18.2 a second, driven by the timer chip on QEMU's
instruction-counted virtual clock) that CLOCK.COM writes around the run, so it is good to one tick."""
import os
import re
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASE = "two_printers_found_by_the_default_scan"
SCAN_MS_BUDGET = 3000
SECONDS = 120
MS_PER_TICK = 65536 * 1000 / 1193182
TICKS = re.compile(r"^dyemeter/" + CASE + r": (\d+) BIOS ticks", re.M)


def against(value, budget):
    margin = budget - value
    return f"   budget {budget} ({f'{margin} under' if margin >= 0 else f'OVER by {-margin}'})"


def show_scan(build):
    """Prints the figure; gives 1 when the run failed or went over its budget, else 0."""
    print("\nDYEMETER, default scan with two USB printers on FreeDOS in QEMU (HOSTDRV, PRINTDRV, usbprinter)")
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
    ticks = int(found.group(1))
    ms = round(ticks * MS_PER_TICK)
    print(f"  start to end        {ticks} ticks = {ms} ms of virtual time (to a tick){against(ms, SCAN_MS_BUDGET)}")
    if done.returncode != 0:
        print("  the run did not give pcsim's report:\n    " + done.stdout.strip().replace("\n", "\n    "))
        return 1
    return 1 if ms > SCAN_MS_BUDGET else 0
