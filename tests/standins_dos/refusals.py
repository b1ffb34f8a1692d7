#!/usr/bin/env python3
"""A stand-in refuses a damaged or mismatched description, and a second load, and installs nothing.

Each case damages a good description (made by standin_describe of machines/default.json, or of a
machine made here for the case) in one way and loads it. In pcsim, standard error must be the expected message, standard output empty
and the return code the expected one. In DOSBox (one run for all cases) the return code must be
the same and the driver must not answer afterwards; DOSBox also runs what needs a stand-in that
stays resident: the second load, /U of a loaded copy, and /U with nothing loaded. A description of
the longest length a stand-in loads (LIMIT, as standin_describe writes at most) loads in both.
"""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from dosbox_batch import return_code_lines, return_code_seen, run_batch

HEADER = 12
CHECKSUM_AT = 8
LIMIT = 49152                       # FORMAT.md: the longest description
PRINTER_BODY = 0x4E                 # the first attached device record follows the body
ATTACHED_RESERVED = 20
OVERRIDE_RESERVED = 7
PCSIM_TIMEOUT_SECONDS = 20
DOSBOX_TIMEOUT_SECONDS = 60
USAGE = ("Usage: {p} FILE.DSC   loads the description and stays resident\r\n"
         "       {p} /U         removes the resident copy\r\n")
# After a load: the driver's answer that tells whether it is there.
PROBES = {"USBSTAND": ("USBCALL", "I", b"install AX=0000 BX=4221 CX=5553 DX=0000\r\n",
                       b"install AX=5000 BX=5553 CX=4221 DX=0000\r\n"),
          "LPTSTAND": ("XPSCALL", "O9", b"LPT9: info 80A0, ioctl answers\r\n", b"LPT9: cannot open\r\n")}
FILES = {"USBSTAND": "USBHOST.DSC", "LPTSTAND": "PRINTERS.DSC"}
# Descriptions of machines made here (make_files): one USB override; the limit for each program.
OVERRIDE_FILE = "OVERRIDE.DSC"
LIMIT_FILES = {"USBSTAND": "LIMITUSB.DSC", "LPTSTAND": "LIMITLPT.DSC"}


def with_checksum(data):
    data = bytearray(data)
    data[CHECKSUM_AT:CHECKSUM_AT + 2] = b"\0\0"
    struct.pack_into("<H", data, CHECKSUM_AT, sum(data) & 0xFFFF)
    return bytes(data)


def patched(offset, fmt, value):
    def damage(data):
        data = bytearray(data)
        struct.pack_into(fmt, data, offset, value(data) if callable(value) else value)
        return with_checksum(data)
    return damage


def padded_to(length):
    def damage(data):
        return data + bytes(length - len(data))
    return damage


def in_override_file(damage):
    """A damage of the description with one override instead of the program's own."""
    return (OVERRIDE_FILE, damage)


def override_reserved(data):
    return patched(struct.unpack_from("<H", data, 0x1A)[0] + OVERRIDE_RESERVED, "<B", 0x5A)(data)


def flipped(offset):
    def damage(data):
        data = bytearray(data)
        data[offset] ^= 0x01
        return bytes(data)
    return damage


# (case, program, the description: its own file damaged, or the other program's file, or none).
# A damage function takes the good bytes; "why" is the first line of the refusal.
CASES = [
    ("header_cut_short", "USBSTAND", lambda d: d[:8], "the description file is truncated: shorter than its header."),
    ("empty_file", "LPTSTAND", lambda d: b"", "the description file is truncated: shorter than its header."),
    ("wrong_magic", "USBSTAND", flipped(3), "not a machine description file (wrong magic bytes)."),
    ("version_2", "LPTSTAND", patched(4, "<B", 2), "the description has another format version than 1."),
    ("printer_description_given_to_usb", "USBSTAND", "PRINTERS.DSC", "this description is not for the USB host driver."),
    ("usb_description_given_to_printer", "LPTSTAND", "USBHOST.DSC", "this description is not for the printer driver."),
    ("last_bytes_cut", "USBSTAND", lambda d: d[:-10], "the description file is truncated: shorter than its length field."),
    ("one_byte_too_many", "LPTSTAND", lambda d: d + b"\0", "the description file is longer than its length field."),
    ("body_byte_changed", "USBSTAND", flipped(-1), "the description is damaged: its checksum does not match."),
    ("header_reserved_not_zero", "LPTSTAND", patched(10, "<H", 1), "the description's reserved header bytes are not 0."),
    ("usb_body_reserved_not_zero", "USBSTAND", patched(0x20, "<B", 1), "the description's reserved bytes are not 0."),
    ("host_list_beyond_the_file", "USBSTAND", patched(0x16, "<H", lambda d: len(d) - 4),
     "the description is damaged: a list leads outside the file or holds too many records."),
    ("seventeen_hosts", "USBSTAND", patched(0x0C, "<B", 17),
     "the description is damaged: a list leads outside the file or holds too many records."),
    ("device_record_beyond_the_file", "LPTSTAND", patched(0x16 + 4, "<H", lambda d: len(d) - 2),
     "the description is damaged: a port's device or text leads outside the file."),
    ("device_id_text_beyond_the_file", "LPTSTAND",
     patched(0x4E + 6, "<H", lambda d: len(d) - 1),
     "the description is damaged: a port's device or text leads outside the file."),
    ("no_such_file", "LPTSTAND", None, "cannot open the description file."),
    ("usb_one_byte_over_the_limit", "USBSTAND", padded_to(LIMIT + 1), "the description file is too large."),
    ("printer_one_byte_over_the_limit", "LPTSTAND", padded_to(LIMIT + 1), "the description file is too large."),
    ("override_reserved_not_zero", "USBSTAND", in_override_file(override_reserved),
     "the description's reserved bytes are not 0."),
    ("attached_device_reserved_not_zero", "LPTSTAND", patched(PRINTER_BODY + ATTACHED_RESERVED, "<H", 1),
     "the description's reserved bytes are not 0."),
]


def expected_refusal(program, why):
    return f"{program}: {why}\r\n{program}: nothing installed.\r\n".encode()


def describe(options, machine, folder, name):
    """The description `name` that standin_describe makes of the machine file `machine`."""
    out = os.path.join(folder, "made")
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, "machine.json")
    with open(path, "w") as f:
        json.dump(machine, f)
    subprocess.run([options.describe, "--out", out, path], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(out, name), "rb") as f:
        return f.read()


def limit_machines(default):
    """Machines whose descriptions are LIMIT bytes long: for the printer driver, the default ports
    with a longer Device ID on LPT1 (grown by as many bytes as the description falls short); for
    the USB host driver, one host without devices (36 + 12 bytes) and 3069 overrides of 16 bytes
    for a function no probe calls."""
    printer = {"printer_driver": json.loads(json.dumps(default["printer_driver"]))}
    usb = {"usb_host": {"hosts": [{"index": 0, "type": 0, "pci": False, "irq": 11, "root_ports": 2,
                                   "pci_vendor": "0x8086", "pci_device": "0x24C2", "devices": []}],
                        "overrides": [{"function": 250, "ax": "0x0001"}] * 3069}}
    return printer, usb


def make_files(options, folder):
    with open(os.path.join(options.machines, "default.json")) as f:
        default = json.load(f)
    good = {name: describe(options, default, folder, name) for name in FILES.values()}
    with_override = json.loads(json.dumps(default))
    with_override["usb_host"]["overrides"] = [{"function": 250, "ax": "0x0001"}]
    good[OVERRIDE_FILE] = describe(options, with_override, folder, FILES["USBSTAND"])
    printer, usb = limit_machines(default)
    attached = printer["printer_driver"]["ports"]["LPT1"]["attached"]
    attached["device_id"] += "X" * (LIMIT - len(describe(options, printer, folder, FILES["LPTSTAND"])))
    good[LIMIT_FILES["LPTSTAND"]] = describe(options, printer, folder, FILES["LPTSTAND"])
    good[LIMIT_FILES["USBSTAND"]] = describe(options, usb, folder, FILES["USBSTAND"])
    for name in LIMIT_FILES.values():
        if len(good[name]) != LIMIT:
            sys.exit(f"{name}: {len(good[name])} bytes, not the {LIMIT} the case needs")
    for name in (*FILES.values(), OVERRIDE_FILE, *LIMIT_FILES.values()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(good[name])
    return good


def lay_out_case(drive, good, n, program, damage):
    """The file the case loads, as a DOS path ('' for a file that does not exist)."""
    name = f"CASE{n}.DSC"
    if damage is None:
        return name
    if isinstance(damage, str):
        data = good[damage]
    elif isinstance(damage, tuple):
        data = damage[1](good[damage[0]])
    else:
        data = damage(good[FILES[program]])
    with open(os.path.join(drive, name), "wb") as f:
        f.write(data)
    return name


def run_pcsim(options, drive, program, argument):
    command = [options.pcsim, "--console-bytes", "--machine", os.path.join(options.machines, "none.json"), "--drive-c", drive,
               os.path.join(drive, program + ".COM")] + ([argument] if argument else [])
    return subprocess.run(command, capture_output=True, timeout=PCSIM_TIMEOUT_SECONDS)


def check_help(options, drive, problems):
    """/? explains the program on standard output and installs nothing."""
    done = run_pcsim(options, drive, "USBSTAND", "/?")
    expected = b"USBSTAND: stands in for the USB host driver, answering from a machine description.\r\n" + \
        USAGE.format(p="USBSTAND").encode()
    if (done.returncode, done.stdout, done.stderr) != (0, expected, b""):
        problems.append(f"help_switch: pcsim: code {done.returncode}, output {done.stdout!r}, errors {done.stderr!r}")


def check_limit_loads(options, drive, problems):
    """A description of LIMIT bytes is loaded: the stand-in says so and stays resident."""
    titles = {"USBSTAND": "USB host driver", "LPTSTAND": "printer driver"}
    for program, name in LIMIT_FILES.items():
        done = run_pcsim(options, drive, program, name)
        said = re.fullmatch(rb"%s: %s stand-in installed, (\d+) bytes resident\.\r\n" % (program.encode(), titles[program].encode()),
                            done.stdout)
        if done.returncode != 0 or said is None or int(said.group(1)) < LIMIT or done.stderr:
            problems.append(f"{program} {name}: pcsim: code {done.returncode}, output {done.stdout!r}, errors {done.stderr!r}")


def check_pcsim(options, drive, name, program, argument, code, stderr, problems):
    done = run_pcsim(options, drive, program, argument)
    if done.returncode != code:
        problems.append(f"{name}: pcsim: return code {done.returncode}, expected {code}")
    if done.stdout:
        problems.append(f"{name}: pcsim: standard output {done.stdout!r}, expected none")
    if done.stderr != stderr:
        problems.append(f"{name}: pcsim: standard error\n    {done.stderr!r}\n  expected\n    {stderr!r}")


# Runs only DOSBox can make, with a stand-in that stays resident: (case, autoexec lines, the last
# one's return code, whether the driver answers afterwards).
def resident_runs(good_file):
    return [
        ("second_load_refused", [f"USBSTAND {good_file['USBSTAND']} > NUL", f"USBSTAND {good_file['USBSTAND']} > NUL"],
         "USBSTAND", 3, True),
        ("removal_of_the_loaded_copy", [f"LPTSTAND {good_file['LPTSTAND']} > NUL", "LPTSTAND /U > NUL"], "LPTSTAND", 0, False),
        ("removal_with_nothing_loaded", ["USBSTAND /U > NUL"], "USBSTAND", 3, False),
        ("no_argument", ["LPTSTAND > NUL"], "LPTSTAND", 1, False),
        ("usb_description_at_the_limit_loads", [f"USBSTAND {LIMIT_FILES['USBSTAND']} > NUL"], "USBSTAND", 0, True),
        ("printer_description_at_the_limit_loads", [f"LPTSTAND {LIMIT_FILES['LPTSTAND']} > NUL"], "LPTSTAND", 0, True),
    ]


def dosbox_lines(n, lines, program, answering):
    probe_program, probe_calls, _, _ = PROBES[program]
    out = [*lines, *return_code_lines(f"RC{n}.TXT"), f"{probe_program} {probe_calls} > PROBE{n}.TXT"]
    if answering:
        out.append(f"{program} /U > NUL")
    return out


def check_dosbox(drive, n, name, program, code, answering, problems):
    seen_code = return_code_seen(os.path.join(drive, f"RC{n}.TXT"))
    if seen_code != code:
        problems.append(f"{name}: DOSBox: return code {seen_code}, expected {code}")
    _, _, there, absent = PROBES[program]
    probe = os.path.join(drive, f"PROBE{n}.TXT")
    seen = open(probe, "rb").read() if os.path.exists(probe) else None
    if seen != (there if answering else absent):
        problems.append(f"{name}: DOSBox: the driver {'does not answer' if answering else 'answers'} afterwards: {seen!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("--pcsim", "--describe", "--dos", "--machines"):
        parser.add_argument(option, required=True)
    options = parser.parse_args()
    tmp = tempfile.mkdtemp(prefix="standin_refusals_")
    problems = []
    try:
        drive = os.path.join(tmp, "c")
        os.mkdir(drive)
        for name in ("USBSTAND.COM", "LPTSTAND.COM", "USBCALL.EXE", "XPSCALL.EXE"):
            shutil.copy(os.path.join(options.dos, name), drive)
        good = make_files(options, drive)
        commands = []
        runs = []
        for n, (name, program, damage, why) in enumerate(CASES):
            path = lay_out_case(drive, good, n, program, damage)
            check_pcsim(options, drive, name, program, path, 2, expected_refusal(program, why), problems)
            commands += dosbox_lines(n, [f"{program} {path} > NUL"], program, False)
            runs.append((n, name, program, 2, False))
        check_pcsim(options, drive, "no_argument", "USBSTAND", "", 1,
                    b"USBSTAND: no description file named.\r\n" + USAGE.format(p="USBSTAND").encode(), problems)
        check_pcsim(options, drive, "two_arguments", "LPTSTAND", "A.DSC B.DSC", 1,
                    b"LPTSTAND: one argument only.\r\n" + USAGE.format(p="LPTSTAND").encode(), problems)
        check_pcsim(options, drive, "removal_with_nothing_loaded", "LPTSTAND", "/u", 3,
                    b"LPTSTAND: not resident, nothing to remove.\r\n", problems)
        check_help(options, drive, problems)
        check_limit_loads(options, drive, problems)
        for name, lines, program, code, answering in resident_runs(FILES):
            n = len(runs)
            commands += dosbox_lines(n, lines, program, answering)
            runs.append((n, name, program, code, answering))
        run_batch(tmp, drive, commands, DOSBOX_TIMEOUT_SECONDS)
        for n, name, program, code, answering in runs:
            check_dosbox(drive, n, name, program, code, answering, problems)
    finally:
        shutil.rmtree(tmp)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
