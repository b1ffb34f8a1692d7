#!/usr/bin/env python3
"""The stand-in drivers against the virtual PC's simulated drivers, call for call, in two DOSes.

Every driver case of tests/pcsim/drivers (USBCALL or XPSCALL on a machine file) and the call lists
below run three times: in pcsim with its simulated drivers; in pcsim on the same machine without
its drivers, with USBSTAND and LPTSTAND loaded from the machine file's descriptions (standin_describe)
by RUNSEQ.EXE; and in DOSBox with the stand-ins loaded the same way. All cases share one DOSBox
run: each loads its stand-ins, makes its calls and takes the stand-ins out again with /U. The
printed registers and bytes must be the same; in DOSBox except for the differences of DOSBox's own
BIOS and DOS that KNOWN_DIFFERENCES names line by line.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from dosbox_batch import run_batch

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
from run_case import case_places  # noqa: E402

DOSBOX_TIMEOUT_SECONDS = 120
PCSIM_TIMEOUT_SECONDS = 20
STANDINS = (("USBHOST.DSC", "USBSTAND"), ("PRINTERS.DSC", "LPTSTAND"))
DRIVER_SECTIONS = ("usb_host", "printer_driver")
RUN_LIST = "LIST.TXT"
PROGRAM_DIR = "@PROGRAM_DIR@"

# Call lists of our own on the machines in machines/: (name, machine file, program, calls).
OWN_CASES = [
    ("default_usb_hosts_devices_and_table", "default.json", "USBCALL",
     "I F2,0 F2,1 F2,2 F3,1 F67,1,6 F66,1,6 F67,1,7 F65,0,2 F113,1,5,1,5 F113,1,5,1,6 F33,1,4 F49,1,4 F5 T T100"),
    ("default_usb_every_address_of_host_1", "default.json", "USBCALL",
     "F67,1,0 F67,1,1 F67,1,2 F67,1,3 F67,1,4 F67,1,5 F67,1,6 F67,1,7 F67,1,8 F67,1,127 F67,1,128 F66,1,7 T2048,0"),
    ("default_printers_open_and_test_every_port", "default.json", "XPSCALL",
     "O1 O2 O3 O4 O5 O6 O7 O8 O9 I T0 T1 T2 T3 T4 T5 T6 T7 T8 T9 S0 S1 S2 S3 S6 S7 S8"),
    ("default_printers_device_ids", "default.json", "XPSCALL", "D0,40 D1,300 D2,1022 D3,1022 D4,50 D5,50 D6,50 D9,10"),
    ("default_epson_packet_mode_reset_and_pieces", "default.json", "XPSCALL",
     "W2,0 R2,100 W2,1 R2,10 R2,100 W2,2 R2,200 W2,4 R2,50 W2,3 R2,50 W2,1 R2,50 W2,0 W2,1 R2,50 W2,5 R2,5"),
    ("default_epson_two_replies_queue_in_order", "default.json", "XPSCALL", "W2,0 W2,1 W2,2 R2,20 R2,500 R2,0 W0,1 R0,10 W6,1 R7,5"),
    ("epson_silent_until_a_reset", "../tests/golden/dyemeter/epson_reset_wakes/machine.json", "XPSCALL",
     "W0,1 R0,20 W0,2 R0,20 W0,3 R0,20 W0,1 R0,20 W0,1 W0,1 R0,8 R0,20"),
    ("epson_write_fails_reads_empty_and_replies_after_reset", "../tests/golden/dyemeter/epson_transfer_failures/machine.json",
     "XPSCALL", "W0,1 R0,20 W1,1 R1,20 W2,1 R2,20 W2,0 W2,1 R2,20 W2,3 R2,20 W2,1 R2,20 W2,0 W2,1 R2,20"),
    ("epson_long_reply_read_in_pieces", "../tests/golden/dyemeter/epson_exchange_limits/machine.json", "XPSCALL",
     "W0,2 R0,511 R0,511 R0,100 R0,10"),
    ("epson_status_answer_and_exit_sequence", "../tests/golden/dyemeter/epson_later_form/machine.json", "XPSCALL",
     "W0,0 W0,1 R0,50 W0,2 R0,50 W0,5 R0,50"),
    ("default_printer_device_names_in_any_case_and_folder", "default.json", "LPTOPEN",
     "lpt9 C:\\X\\LPT9.PRN LPT10 LPT0 lpt9: LPT4 lpt7 LPT5 \\LPT8 LPT9.X LPT1"),
]

# Cases that DOSBox cannot run, and why.
CANNOT_RUN = {
    # The driver passes the silent installation check on to the BIOS, and DOSBox's INT 17h
    # handler stops DOSBox on any function it does not know (AH=1Bh).
    "xps_install_check_silent": "DOSBox's INT 17h ends DOSBox on AH=1Bh",
    # No printer driver at all: the installation check reaches DOSBox's INT 17h the same way.
    "none_machine_has_no_printer_driver": "DOSBox's INT 17h ends DOSBox on AH=1Bh",
}

# Lines in which DOSBox's own BIOS or DOS answer differs from the virtual PC's: (pcsim, DOSBox).
KNOWN_DIFFERENCES = {
    # INT 14h AH=03h (port status) goes on to the serial BIOS: pcsim's has no ports and leaves
    # every register, DOSBox's has COM1 and answers its line and modem status.
    "usb_install_host_and_unsigned_calls": [
        ("raw AX=0300 BX=0000 CX=0000 DX=0000", "raw AX=600F BX=0000 CX=0000 DX=0000"),
    ],
    # A port the machine file does not name goes to the printer BIOS: pcsim's leaves AH=02h,
    # DOSBox's gives status 00h.
    "xps_detection_port_test_and_status": [
        ("status AX=0200 BX=0000 CX=0000 DX=0005", "status AX=0000 BX=0000 CX=0000 DX=0005"),
        # LPT2 is DOS's own there (served by the INT 17h test only); DOSBox has no LPT2 device.
        ("LPT2: info 80A0, ioctl refused", "LPT2: cannot open"),
    ],
}


def pcsim_case(case_dir, machines, dos):
    """(machine file, program, calls) of a tests/pcsim/drivers case, or None when pcsim alone can run it."""
    if os.path.exists(os.path.join(case_dir, "stderr.regex")):
        return None   # a machine file that pcsim refuses
    with open(os.path.join(case_dir, "args")) as f:
        args = f.read().split("\n")[:-1]
    machine = args[args.index("--machine") + 1]
    for key, value in case_places(case_dir, dos, machines).items():
        machine = machine.replace(key, value)
    program_at = next(i for i, a in enumerate(args) if a.startswith("@DOS@/"))
    program = os.path.splitext(os.path.basename(args[program_at]))[0]
    return machine, program, " ".join(args[program_at + 1:])


def all_cases(options):
    cases = []
    for name, machine, program, calls in OWN_CASES:
        cases.append((name, os.path.join(options.machines, machine), program, calls))
    for name in sorted(os.listdir(options.cases)):
        found = pcsim_case(os.path.join(options.cases, name), options.machines, options.dos)
        if found is not None:
            cases.append((name,) + found)
    return cases


def describe(options, machine, folder, program_dir="."):
    """The stand-ins that the machine file has descriptions for, made into `folder`."""
    subprocess.run([options.describe, "--out", folder, "--program-dir", program_dir, machine], check=True,
                   stdout=subprocess.DEVNULL)
    return [(file, standin) for file, standin in STANDINS if os.path.exists(os.path.join(folder, file))]


def without_drivers(machine, path, program_dir=None):
    """Writes to `path` the machine file without its driver sections; the folder that
    "@PROGRAM_DIR@" stands for, when given, written out (another program runs first now)."""
    with open(machine) as f:
        bare = {key: value for key, value in json.load(f).items() if key not in DRIVER_SECTIONS}
    for placed in bare.get("dos", {}).get("files", []):
        source = placed.get("source")
        if source and not source.startswith(PROGRAM_DIR) and not os.path.isabs(source):
            placed["source"] = os.path.join(os.path.dirname(os.path.abspath(machine)), source)
    text = json.dumps(bare)
    if program_dir is not None:
        text = text.replace(PROGRAM_DIR, program_dir)
    with open(path, "w") as f:
        f.write(text)


def run_after_standins(options, tmp, n, machine, programs, command_line, runner="RUNSEQ.EXE", stdout_file=None):
    """`command_line` (program and arguments) in pcsim on the machine without its drivers, run by
    RUNSEQ (under the name `runner`) after it loaded the stand-ins from the machine's descriptions.
    Gives pcsim's result and the lines the loads write, to be left out."""
    drive = os.path.join(tmp, f"pcsim{n}")
    os.mkdir(drive)
    loaded = describe(options, machine, drive)
    bare_machine = os.path.join(tmp, f"bare{n}.json")
    without_drivers(machine, bare_machine)
    for name in ("USBSTAND.COM", "LPTSTAND.COM", *programs):
        shutil.copy(os.path.join(options.dos, name), drive)
    shutil.copy(os.path.join(options.dos, "RUNSEQ.EXE"), os.path.join(drive, runner))
    with open(os.path.join(drive, RUN_LIST), "wb") as f:
        lines = [f"{standin}.COM {file}" for file, standin in loaded] + [command_line]
        f.write("".join(line + "\r\n" for line in lines).encode())
    extra = ["--stdout-file", stdout_file] if stdout_file else []
    done = subprocess.run([options.pcsim, "--console-bytes", "--machine", bare_machine, "--drive-c", drive] + extra +
                          [os.path.join(drive, runner), RUN_LIST], capture_output=True, timeout=PCSIM_TIMEOUT_SECONDS)
    return done, [f"{standin}: ".encode() for _, standin in loaded]


def run_pcsim_standins(options, tmp, n, machine, program, calls):
    """The calls in pcsim with the stand-ins; what RUNSEQ and the loads write themselves is left out."""
    done, own = run_after_standins(options, tmp, n, machine, [program + ".EXE"], f"{program}.EXE {calls}")
    own.append(b"[rc 0]")
    kept = [line for line in done.stdout.split(b"\r\n") if not any(line.startswith(o) for o in own)]
    return b"\r\n".join(kept)


def run_pcsim(options, machine, program, calls):
    done = subprocess.run([options.pcsim, "--console-bytes", "--machine", machine, os.path.join(options.dos, program + ".EXE")] + calls.split(),
                          capture_output=True, timeout=PCSIM_TIMEOUT_SECONDS)
    return done.stdout


def lay_out(options, cases, drive):
    """The drive and the autoexec lines: per case its folder Cn with the descriptions and the output."""
    for name in ("USBSTAND.COM", "LPTSTAND.COM", "USBCALL.EXE", "XPSCALL.EXE", "LPTOPEN.EXE"):
        shutil.copy(os.path.join(options.dos, name), drive)
    commands = []
    for n, (name, machine, program, calls) in enumerate(cases):
        if name in CANNOT_RUN:
            continue
        folder = f"C{n}"
        os.mkdir(os.path.join(drive, folder))
        loaded = describe(options, machine, os.path.join(drive, folder))
        commands += [f"{standin} {folder}\\{file} > NUL" for file, standin in loaded]
        commands.append(f"{program} {calls} > {folder}\\OUT.TXT")
        commands += [f"{standin} /U > NUL" for _, standin in reversed(loaded)]
    return commands


def compare(name, judge, pcsim_out, dosbox_out, known):
    """The lines that differ beyond the known differences, as problem texts."""
    known = list(known)
    ours = pcsim_out.decode("latin-1").split("\r\n")
    theirs = dosbox_out.decode("latin-1").split("\r\n")
    problems = []
    if len(ours) != len(theirs):
        problems.append(f"{name}: the simulated drivers gave {len(ours)} lines, {judge} {len(theirs)}")
    for line, (a, b) in enumerate(zip(ours, theirs), 1):
        if a == b:
            continue
        if (a, b) in known:
            known.remove((a, b))
            continue
        problems.append(f"{name}: line {line}\n    simulated drivers: {a}\n    {judge}: {b}")
    for a, b in known:
        problems.append(f"{name}: the known difference did not show: pcsim {a!r}, {judge} {b!r}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("--pcsim", "--describe", "--dos", "--machines", "--cases"):
        parser.add_argument(option, required=True)
    options = parser.parse_args()
    cases = all_cases(options)
    tmp = tempfile.mkdtemp(prefix="standin_calls_")
    try:
        drive = os.path.join(tmp, "c")
        os.mkdir(drive)
        run_batch(tmp, drive, lay_out(options, cases, drive), DOSBOX_TIMEOUT_SECONDS)
        problems = []
        for n, (name, machine, program, calls) in enumerate(cases):
            simulated = run_pcsim(options, machine, program, calls)
            standins = run_pcsim_standins(options, tmp, n, machine, program, calls)
            problems += compare(name, "stand-ins in pcsim", simulated, standins, [])
            if name in CANNOT_RUN:
                continue
            out = os.path.join(drive, f"C{n}", "OUT.TXT")
            if not os.path.exists(out):
                problems.append(f"{name}: DOSBox wrote no output (did the run stop before it?)")
                continue
            with open(out, "rb") as f:
                problems += compare(name, "stand-ins in DOSBox", simulated, f.read(), KNOWN_DIFFERENCES.get(name, []))
    finally:
        shutil.rmtree(tmp)
    for problem in problems:
        print(problem)
    print(f"{len(cases)} call lists against the stand-ins in pcsim, {len(cases) - len(CANNOT_RUN)} in DOSBox; "
          f"{len(problems)} problems; not in DOSBox: {', '.join(CANNOT_RUN)}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
