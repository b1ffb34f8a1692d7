#!/usr/bin/env python3
"""Runs the whole-run golden cases of PLUGLIST and DYEMETER on FreeDOS in QEMU with the stand-in drivers
loaded on the case's own machine file, and holds FreeDOS's run against pcsim's (README.md beside this file).

The cases are set up as the DOSBox suite sets them up (tests/dosbox/standins/run_standins.py, whose
case set-up and comparison this shares): drive C: as the case lays it out, the machine file's
environment and screen, the keys in the BIOS keyboard buffer, the parent shell's name, the stand-ins
loaded from standin_describe's description. Here drive C: is a hard disk of its own for every boot,
and the helpers and each case's folder (Cnnn: descriptions, run file, results) are on a second hard
disk D:; RUNSEQ runs each case's steps. Cases with the same drive C: and the same DOS version share a
boot; each boot ends by POWEROFF.COM after its last case. Compared, byte for byte: the return code, the redirected standard
output and the final screen (characters, attributes, rows, mode, cursor).
"""
import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(REPO, "tests", "dosbox", "standins"))
sys.path.insert(0, os.path.join(REPO, "tests", "usb_printer"))
import run_standins  # noqa: E402
from run_standins import unrepresentable  # noqa: E402
import freedos_pc  # noqa: E402
import served_printers  # noqa: E402

# More cases per boot save boots; fewer spread a big group of cases over more parallel boots.
CASES_PER_BOOT = 4
BOOT_SECONDS = 30
SECONDS_PER_CASE = 15            # an Epson reset waits out a virtual minute: a few real seconds
TOOLS = "D:"
# DOS's own default, which FreeDOS's kernel does not keep: Ctrl-C is looked for in character I/O
# only, not in every DOS call. No case types Ctrl-C, and pcsim looks for it nowhere; each look costs
# a BIOS keyboard call, and they made a quarter of a small case's boot (README.md).
BREAK_CHECKS = "BREAK=OFF"
# Each case's steps run under RUNSEQ, one EXEC each: through the shell a step cost ten times as much.
SEQUENCER = "RUNSEQ.EXE"
STEPS, STEPS_LOG = "STEPS.TXT", "STEPS.LOG"
# With --usbprinter: the drivers of a PC with USB printers, loaded from the helpers' drive in this
# order, and the tick counter that --clock runs around the program.
USB_PRINTER_DRIVERS = (("HOSTDRV.COM", "LOADH"), ("PRINTDRV.COM", "LOADP"))
CLOCK = "CLOCK.COM"
PRINTER_WAIT_SECONDS = 60          # for QEMU to connect to a printer's socket
USBPRINTER_OPTIONS = "usbprinter"


def freedos_cannot_run(c, also):
    """Raises unrepresentable when FreeDOS in QEMU cannot be given what the case needs."""
    if c.true_version != run_standins.DOS_VERSION:
        raise unrepresentable(f"true DOS version {c.true_version}: FreeDOS answers AX=3306h with its own")
    if c.rows == 43:
        raise unrepresentable("43 rows: QEMU's VGA BIOS keeps 400 scan lines, where the 8x8 font gives 50")
    if c.timed_keys and not also:
        raise unrepresentable("keys at a virtual time: QEMU's BIOS waits (INT 15h AH=86h) last twice as long "
                              "as asked, counted against the timer ticks that place the keys")


def usb_printers_cannot_run(c, also):
    """freedos_cannot_run, then the case's printers: its machine file must mirror PRINTDRV on the
    QEMU PC (served_printers.mirrored_ports); the case then loads HOSTDRV and PRINTDRV."""
    freedos_cannot_run(c, also)
    if not c.machine:
        raise unrepresentable("no machine file names its printers")
    try:
        c.printers, c.bios_parallel_ports = served_printers.mirrored_ports(c.machine)
    except served_printers.not_mirrored as e:
        raise unrepresentable(f"its machine file does not mirror PRINTDRV: {e}")
    c.use_drivers((f"{TOOLS}\\{program}", mark) for program, mark in USB_PRINTER_DRIVERS)
    c.printer_options = usbprinter_options(c.folder)


def usbprinter_options(folder):
    """usbprinter's options for every printer of a case (its `usbprinter` file, the options on one
    line: "--protocol 1" serves them unidirectional), none without that file."""
    path = os.path.join(folder, USBPRINTER_OPTIONS)
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8") as f:
        return f.read().split()


def tree_digest(folder):
    """One digest of a folder's names and bytes: cases with the same one can share drive C:."""
    h = hashlib.sha256()
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            h.update(os.path.relpath(path, folder).upper().encode() + b"\0")
            with open(path, "rb") as f:
                h.update(f.read() + b"\0")
    return h.hexdigest()


def boots_of(cases, work, jobs):
    """The cases in boots: lists of cases with the same drive C: and DOS version, at most
    CASES_PER_BOOT each, split further while there are fewer boots than `jobs`."""
    groups = {}
    for c in cases:
        # Drivers that stay loaded (and printers of its own) give a case a boot of its own.
        key = (tree_digest(os.path.join(work, c.tag.lower())), c.version, None if c.stand_ins else c.tag)
        groups.setdefault(key, []).append(c)
    boots = []
    for group in groups.values():
        count = -(-len(group) // CASES_PER_BOOT)
        boots += [group[k::count] for k in range(count)]
    while len(boots) < jobs and any(len(boot) > 1 for boot in boots):
        widest = max(boots, key=len)
        boots.remove(widest)
        boots += [widest[0::2], widest[1::2]]
    return boots


def version_line(version):
    major, minor = version.split(".")
    return f"VERSION={int(major)}.{minor}"


def mark_refusals(c, folder):
    """MARK.BAD in the case's result folder for each step with a mark that RUNSEQ's log shows ending
    with a return code other than 0, or not run, as a shell's IF ERRORLEVEL line leaves it."""
    log = (run_standins.produced(os.path.join(folder, STEPS_LOG)) or b"").decode("latin-1")
    outcomes = [line.strip() for line in log.splitlines() if line.startswith("[")]
    steps = c.steps("")
    for (_, _, mark), outcome in zip(steps, outcomes + ["[not run]"] * len(steps)):
        if mark and outcome != "[rc 0]":
            with open(os.path.join(folder, mark + ".BAD"), "w") as f:
                f.write(f"refused {outcome}\n")


def run_boot(directory, options, work, tools_dir, k, cases):
    """One FreeDOS boot through `cases`; their result folders come back to work/back<k>/Cnnn. Gives a
    problem when the boot did not end by itself, else None."""
    boot_dir = os.path.join(work, f"boot{k}")
    tree = os.path.join(boot_dir, "a")
    os.makedirs(tree)
    helpers = list(run_standins.HELPERS) + [SEQUENCER]
    if options.usbprinter:
        helpers += [program for program, _ in USB_PRINTER_DRIVERS] + ([CLOCK] if options.clock else [])
    for helper in helpers:
        shutil.copyfile(os.path.join(options.dos, helper), os.path.join(tree, helper))
    # As in DOSBox and pcsim, the program starts with C:\ current.
    commands = ["C:", "CD \\"]
    for c in cases:
        folder = os.path.join(tree, c.tag)
        shutil.copytree(os.path.join(tools_dir, c.tag), folder)
        steps = [(command, out) for command, out, _ in c.steps(f"{TOOLS}\\{c.tag}\\OUT.TXT")]
        if options.clock:
            # The BIOS tick count just before the program's start and just after its end.
            at = next(k for k, (command, _) in enumerate(steps) if "LAUNCH" in command)
            clock = f"{TOOLS}\\{CLOCK}"
            steps[at:at + 1] = [(clock, f"{TOOLS}\\{c.tag}\\START.TXT"), steps[at],
                                (clock, f"{TOOLS}\\{c.tag}\\END.TXT")]
        with open(os.path.join(folder, STEPS), "wb") as f:
            f.write(freedos_pc.dos_lines(f">{out} {command}" if out else command for command, out in steps))
        d = f"{TOOLS}\\{c.tag}"
        commands.append(f"{TOOLS}\\{SEQUENCER} {d}\\{STEPS} {d}\\{STEPS_LOG}")
    diskette, drive_c, drive_d = (os.path.join(boot_dir, name) for name in ("a.img", "c.img", "d.img"))
    config = [version_line(cases[0].version), BREAK_CHECKS] + freedos_pc.DEFAULT_CONFIG
    freedos_pc.make_diskette(diskette, directory, autoexec=commands, config=config,
                             power_off=os.path.join(options.dos, "POWEROFF.COM"))
    freedos_pc.make_hard_disk(drive_c, os.path.join(work, cases[0].tag.lower()))
    freedos_pc.make_hard_disk(drive_d, tree)
    seconds = BOOT_SECONDS + SECONDS_PER_CASE * len(cases)
    machine, printers = [], []
    if options.usbprinter:
        # A case with printers has a boot of its own (boots_of): its printers on USB, the BIOS's
        # parallel ports in front of them.
        c = cases[0]
        printers, machine, _ = served_printers.start(options.usbprinter, [(c.machine, port, c.printer_options) for port in c.printers],
                                                     boot_dir, PRINTER_WAIT_SECONDS)
        machine += served_printers.parallel_arguments(c.bios_parallel_ports)
    try:
        result = freedos_pc.boot(diskette, [drive_c, drive_d], timeout=seconds, extra_args=machine)
        # QEMU has ended and closed the printers' sockets: each usbprinter ends by itself.
        served = served_printers.ended(printers)
    finally:
        served_printers.stop(printers)
    freedos_pc.read_tree(freedos_pc.partition(drive_d), os.path.join(work, f"back{k}"))
    for c in cases:
        mark_refusals(c, os.path.join(work, f"back{k}", c.tag))
    problem = result.problem() or served
    if not problem:
        return None
    stuck = next((c.name for c in cases
                  if run_standins.produced(os.path.join(work, f"back{k}", c.tag, "RC.TXT")) is None), "none")
    return f"FreeDOS boot {k}: {problem}; the first of its cases without a return code: {stuck}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    run_standins.add_arguments(parser, "FreeDOS boots", "an excluded case may not run to its end")
    parser.add_argument("--usbprinter", help="build/bin/usbprinter: the cases' printers served on USB, reached "
                                             "through HOSTDRV.COM and PRINTDRV.COM instead of the stand-ins")
    parser.add_argument("--readme", default=os.path.join(HERE, "README.md"),
                        help="the README whose table lists the cases this judge cannot run")
    parser.add_argument("--clock", action="store_true",
                        help="the BIOS tick count around each program's run (and the bytes each driver keeps "
                             "resident), printed with the verdicts")
    options = parser.parse_args()
    directory = freedos_pc.require_freedos()
    if options.usbprinter:
        missing = [p for p, _ in USB_PRINTER_DRIVERS if not os.path.isfile(os.path.join(options.dos, p))]
        if missing:
            print(f"skipped: {', '.join(missing)} not built in {options.dos}")
            return freedos_pc.SKIPPED
    work = tempfile.mkdtemp(prefix="freedos_standins_")
    tools_dir = os.path.join(work, "a")
    cases, excluded, failures = run_standins.chosen_cases(options, options.readme, "FreeDOS", TOOLS, work, tools_dir,
                                                          usb_printers_cannot_run if options.usbprinter
                                                          else freedos_cannot_run)
    start = time.monotonic()
    boots = boots_of(cases, work, options.jobs)
    where = {c.tag: k for k, boot in enumerate(boots) for c in boot}
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs + 4) as pool:
        pcsim_runs = {c.tag: pool.submit(run_standins.pcsim_run, options, c) for c in cases}
        with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as qemu_pool:
            freedos_runs = [qemu_pool.submit(run_boot, directory, options, work, tools_dir, k, boot)
                            for k, boot in enumerate(boots)]
            failures += [problem for problem in (run.result() for run in freedos_runs) if problem]
        results = {tag: future.result() for tag, future in pcsim_runs.items()}

    def files_of(c):
        folder = os.path.join(work, f"back{where[c.tag]}", c.tag)
        return folder, os.path.join(folder, "OUT.TXT")

    if options.clock:
        for c in cases:
            print(f"{c.name}: {ticks_of_run(files_of(c)[0])}")
            for command, mark in ([] if c.stand_ins else c.drivers):
                kept = re.search(rb"(\d+) bytes resident", run_standins.produced(os.path.join(files_of(c)[0], mark + ".TXT")) or b"")
                if kept:
                    print(f"{c.name}: {run_standins.driver_name(command)} {int(kept.group(1))} bytes resident")
    return run_standins.verdicts(options, work, cases, excluded, results, failures, "FreeDOS", files_of,
                                 f"{len(boots)} FreeDOS boots", start)


def ticks_of_run(folder):
    """The BIOS ticks from just before a program's start to just after its end (--clock), as text."""
    counts = [run_standins.produced(os.path.join(folder, name)) for name in ("START.TXT", "END.TXT")]
    if None in counts:
        return "no tick counts"
    ticks = int(counts[1]) - int(counts[0])
    return f"{ticks} BIOS ticks of virtual time ({ticks * 65536 / 1193182:.2f} s)"


if __name__ == "__main__":
    sys.exit(main())
