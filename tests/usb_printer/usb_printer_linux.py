#!/usr/bin/env python3
"""A USB printer served by usbprinter, judged by a peer that is not ours: Debian's kernel booted in
QEMU (the Linux oracle's kernel, initramfs and runner, tests/linux_oracle/) with the printer class
driver usblp. Each printer of the case is one usbprinter on a socket behind a usb-redir device on
the PIIX3's UHCI; in the guest, lp_exchange runs the case's steps on /dev/usb/lpN. The guest's
answers and each printer's log of the class requests and bulk packets it received must equal
cases/CASE/expected.transcript (README.md here says why each line is what it is).

  usb_printer_linux.py --usbprinter PATH --lp-exchange PATH [--record] [--keep DIR] CASE_DIR

A case folder: `printers`, one served printer a line (a machine file relative to the repository,
the port, and usbprinter options: "machines/default.json LPT3 --protocol 1"); `steps`, one line a
printer device ("lp0 device_id status read"); `expected.transcript`. Skipped (77) as the oracle is.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
REPO = os.path.dirname(TESTS)
sys.path.insert(0, os.path.join(TESTS, "linux_oracle"))
import initramfs  # noqa: E402
import linux_oracle  # noqa: E402
import served_printers  # noqa: E402

MODULES = ("usb-common", "usbcore", "uhci-hcd", "usblp")
BOOT_SECONDS = 120
# What a printer's log shows of the guest's driver: its class requests, the configuration, every
# bulk packet and every cancel; the standard requests of enumeration are left out of the transcript.
LOGGED = ("control A1h", "control 21h", "control 23h", "set configuration", "bulk", "cancel")


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip()]


def start_printers(case, usbprinter, work):
    """One usbprinter a line of `printers`, each listening on its socket; (processes, QEMU arguments, logs, names)."""
    printers, names = [], []
    for line in read_lines(os.path.join(case, "printers")):
        machine, port, *options = shlex.split(line)
        printers.append((os.path.join(REPO, machine), port, options))
        names.append(f"{port} of {machine}" + (" " + " ".join(options) if options else ""))
    processes, args, logs = served_printers.start(usbprinter, printers, work, BOOT_SECONDS)
    return processes, args, logs, names


# What the kernel prints when QEMU's instruction-counted clock corrupted the 64-bit guest (see
# tests/linux_oracle/README.md): the guest died, so the run judged nothing and is made once more.
CRASH_SIGNS = ("Kernel panic", "BUG: ", "general protection fault", "double fault", "Oops: ")
ATTEMPTS = 2


class GuestCrashed(RuntimeError):
    """The guest kernel crashed before the case ended."""


def guest_crashed(console):
    try:
        with open(console, encoding="latin-1") as f:
            text = f.read()
    except OSError:
        return False
    return any(sign in text for sign in CRASH_SIGNS)


def transcript(case, usbprinter, lp_exchange, kernel, modules, work):
    with open(lp_exchange, "rb") as f:
        helper = f.read()
    with open(os.path.join(case, "steps"), "rb") as f:
        steps = f.read()
    initrd = os.path.join(work, "initramfs.cpio")
    initramfs.write_initramfs(initrd, modules, MODULES, os.path.join(HERE, "init.sh"),
                              [("bin/lp_exchange", 0o755, helper), ("steps", 0o644, steps)])
    diskette = os.path.join(work, "empty.img")
    console = os.path.join(work, "console.txt")
    processes, printer_args, logs, names = start_printers(case, usbprinter, work)
    try:
        # On the virtual clock (README.md here says why).
        result = linux_oracle.boot_linux(kernel, initrd, diskette, console, printer_args,
                                         BOOT_SECONDS, virtual_clock=True)
        if result.problem():
            if guest_crashed(console):
                raise GuestCrashed(result.problem())
            raise RuntimeError(result.problem())
        # QEMU has ended: every printer's peer closed its socket, so every usbprinter ends by itself.
        problem = served_printers.ended(processes)
        if problem:
            raise RuntimeError(problem)
    finally:
        served_printers.stop(processes)
    out = []
    with open(console, encoding="latin-1") as f:
        out += [line.rstrip("\r\n") for line in f if line.startswith("lp: ")]
    for name, log in zip(names, logs):
        out.append(f"served {name}:")
        out += ["  " + line for line in read_lines(log) if line.startswith(LOGGED)]
    return ("\n".join(out) + "\n").encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--usbprinter", required=True)
    parser.add_argument("--lp-exchange", required=True)
    parser.add_argument("--record", action="store_true", help="write expected.transcript from the run")
    parser.add_argument("--keep", help="a folder that keeps the run's files (console, printer logs)")
    parser.add_argument("case")
    options = parser.parse_args()
    kernel, modules = linux_oracle.require_tools()
    work = tempfile.mkdtemp(prefix="usb_printer_")
    name = os.path.basename(os.path.normpath(options.case))
    try:
        for attempt in range(1, ATTEMPTS + 1):
            folder = os.path.join(work, f"run{attempt}")
            os.makedirs(folder)
            try:
                got = transcript(options.case, options.usbprinter, options.lp_exchange, kernel, modules, folder)
                break
            except GuestCrashed as e:
                if attempt == ATTEMPTS:
                    raise
                print(f"{name}: the guest kernel crashed ({e}); run {attempt + 1} of {ATTEMPTS}"
                      f" (the crashed run's files are kept in {folder})")
    except (RuntimeError, subprocess.TimeoutExpired, OSError) as e:
        print(f"{name}: {e}\n(the run's files are kept in {work})")
        return 1
    if options.keep:
        shutil.copytree(work, options.keep, dirs_exist_ok=True)
    shutil.rmtree(work, ignore_errors=True)
    return linux_oracle.judge(name, got, os.path.join(options.case, "expected.transcript"), options.record,
                              "the printer's machine file")


if __name__ == "__main__":
    sys.exit(main())
