#!/usr/bin/env python3
"""Runs one case of the USB host driver on FreeDOS in QEMU: the case's QEMU machine with its USB
controllers and devices, its commands in AUTOEXEC.BAT, the keys it types on the machine's keyboards,
and each file it expects back compared byte for byte (README.md beside this file).

  run_freedos_case.py --dos build/dos --usbstall build/bin/usbstall --usbprinter build/bin/usbprinter
                      --machines machines CASE_FOLDER

Exit status 0 when every expected file matches, 1 when one differs (a diff is shown, code page 437 as
UTF-8), 77 (skipped, one line) when FreeDOS, QEMU or the shared harness is missing.
"""
import argparse
import difflib
import os
import re
import socket
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
HARNESS = os.path.join(REPO, "tests", "freedos")
sys.path.insert(0, os.path.join(REPO, "tests", "pcsim", "usbredir"))
import servers  # noqa: E402
USB_MACHINES = os.path.join(REPO, "tests", "usb_machines")
SKIPPED = 77

# What the driver's cases put on the diskette, from the build.
PROGRAMS = ["HOSTDRV.COM", "PLUGLIST.EXE", "NAMEBOOK.COM", "NAMEBOOK.DAT", "LEXIDESK.COM", "LEXIDESK.DAT",
            "LEGSUP.COM", "KEYLOG.COM", "XFERTEST.COM"]
BOOT_SECONDS = 60
STICK_BYTES = 1 << 20
EXPECTED = "expected."
# A case's `keys`: rounds of typing, one a line, each the keyboard and the letters. The USB keyboard is
# the usb-kbd that the case's machine binds to the display `screen` (display=screen): QEMU hands the
# events sent to that display to it alone. The PS/2 keyboard gets the events sent to no display.
USB_KEYBOARD_DISPLAY = "screen"
KEYBOARDS = ("usb", "ps2")
SIGNAL_SECONDS = 30
UNPLUG_POLLS = 100


def lines_of(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]


def shared_machine(case):
    """The name in the case's `machine` file: a machine of tests/usb_machines/machines.json, which
    the Linux oracle boots too; None for a case with a `qemu` file of its own."""
    path = os.path.join(case, "machine")
    return lines_of(path)[0] if os.path.isfile(path) else None


def machine_arguments(case, work, usbstall, usbprinter, machines):
    """The case's QEMU arguments and the processes of the devices served for them; @STICK@ stands
    for a fresh blank disk image of the run, @REDIR@ for the socket of a device that stalls every
    control request, @SILENT@ for one of a device that never answers (usbstall, --silent),
    @EPSON@ for the Epson-like printer on LPT3 of machines/default.json and @HP@ for the HP-like one
    on its LPT1 (usbprinter)."""
    name = shared_machine(case)
    if name is not None:
        sys.path.insert(0, USB_MACHINES)
        import usb_machines  # noqa: E402
        return usb_machines.qemu_args(name), []
    stick = os.path.join(work, "stick.img")
    with open(stick, "wb") as f:
        f.truncate(STICK_BYTES)
    stalling, silent = os.path.join(work, "stalling.sock"), os.path.join(work, "silent.sock")
    epson, hp = os.path.join(work, "epson.sock"), os.path.join(work, "hp.sock")
    arguments = [a.replace("@STICK@", stick).replace("@REDIR@", stalling).replace("@SILENT@", silent)
                 .replace("@EPSON@", epson).replace("@HP@", hp) for a in lines_of(os.path.join(case, "qemu"))]
    printer = [usbprinter, "--machine", os.path.join(machines, "default.json"), "--port"]
    served = [(path, command) for path, command in ((stalling, [usbstall]), (silent, [usbstall, "--silent"]),
                                                    (epson, printer + ["LPT3"]), (hp, printer + ["LPT1"]))
              if any(path in a for a in arguments)]
    devices = servers.start([command + ["--socket", path, "--log", path + ".log"] for path, command in served],
                            [path for path, _ in served])
    return arguments, devices


def printed_check(case, work):
    """What is wrong with the bytes the case's Epson-like printer (@EPSON@) received as bulk OUT data,
    against its `printed` file (those bytes, in order), or "" when they are the same; None for a
    case without that file."""
    path = os.path.join(case, "printed")
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        expected = f.read()
    log = os.path.join(work, "epson.sock.log")
    if not os.path.isfile(log):
        return "the printer was not served: no log"
    received, refused = servers.bulk_out_data(log)
    if refused:
        return "the printer did not take every packet at once:\n  " + "\n  ".join(refused)
    if received != expected:
        return f"the printer received {received!r}\n              expected {expected!r}"
    return ""


def key_rounds(case):
    """The case's rounds of typing, (keyboard, letters) each; none without a `keys` file."""
    path = os.path.join(case, "keys")
    if not os.path.isfile(path):
        return []
    rounds = [tuple(line.split()) for line in lines_of(path)]
    for r in rounds:
        if len(r) != 2 or r[0] not in KEYBOARDS or not re.fullmatch(r"[a-z0-9]+", r[1]):
            raise ValueError(f"{path}: '{' '.join(r)}' is not a keyboard ({', '.join(KEYBOARDS)}) and small letters or digits")
    return rounds


def unplugged_device(case):
    """The QEMU id of the device the case unplugs when XFERTEST U asks (its `unplug` file), or None."""
    path = os.path.join(case, "unplug")
    return lines_of(path)[0] if os.path.isfile(path) else None


def signalled_run(freedos_pc, work):
    """The QMP connection and the COM1 socket of a run started stopped (-S), and the run going on."""
    qmp = freedos_pc.qmp_client(os.path.join(work, "qmp.sock"))
    signal = socket.socket(socket.AF_UNIX)
    signal.settimeout(SIGNAL_SECONDS)
    signal.connect(os.path.join(work, "signal.sock"))
    qmp.command("cont")
    return qmp, signal


def await_request(signal, program):
    """Reads COM1 until the program's "R"."""
    got = b""
    while got != b"R":
        got = signal.recv(1)
        if not got:
            raise RuntimeError(f"COM1 closed before {program} asked")


def unplugger(freedos_pc, work, device):
    """Unplugs `device` (QMP device_del) when XFERTEST sends "R" on COM1, waits until QEMU says it
    is gone, then sends a byte back."""
    def unplug():
        qmp, signal = signalled_run(freedos_pc, work)
        await_request(signal, "XFERTEST")
        qmp.command("device_del", id=device)
        for _ in range(UNPLUG_POLLS):
            if device not in [child["name"] for child in qmp.command("qom-list", path="/machine/peripheral")]:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError(f"QEMU still has {device} after device_del")
        signal.sendall(b"S")
        qmp.close()
        signal.close()
    return unplug


def typing_arguments(work):
    """QEMU arguments of a typed case: stopped until the typist has its sockets (-S), COM1 on the
    signal socket, and the PS/2 keyboard's events traced."""
    return ["-S", "-chardev", f"socket,id=signal,path={os.path.join(work, 'signal.sock')},server=on,wait=off",
            "-device", "isa-serial,chardev=signal",
            "-trace", f"ps2_keyboard_event,file={os.path.join(work, 'ps2.trace')}"]


PS2_PRESS = re.compile(r"ps2_keyboard_event .*qcode (\d+) down 1")
# QEMU's key codes (QKeyCode) by number: the digits from 9, then each row of letters from its first.
QCODE_LETTERS = {number: letter for first, row in ((9, "1234567890"), (23, "qwertyuiop"), (36, "asdfghjkl"),
                                                   (49, "zxcvbnm"))
                 for number, letter in enumerate(row, first)}


def key_events(letters):
    events = []
    for letter in letters:
        for down in (True, False):
            events.append({"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": letter}}})
    return events


def typist(freedos_pc, work, rounds):
    """Types the rounds as KEYLOG asks for them: at each "R" on COM1 the next round's keys, on the
    USB keyboard or the PS/2 one, then a byte that ends KEYLOG's reading."""
    def type_rounds():
        qmp, signal = signalled_run(freedos_pc, work)
        for keyboard, letters in rounds:
            await_request(signal, "KEYLOG")
            display = {"device": USB_KEYBOARD_DISPLAY} if keyboard == "usb" else {}
            qmp.command("input-send-event", events=key_events(letters), **display)
            signal.sendall(b"S")
        qmp.close()
        signal.close()
    return type_rounds


def ps2_letters_seen(work):
    """The letters pressed on the PS/2 keyboard, from QEMU's trace of its events ("?" for a key
    that is no letter or digit)."""
    path = os.path.join(work, "ps2.trace")
    if not os.path.isfile(path):
        return ""
    with open(path, encoding="latin-1") as f:
        return "".join(QCODE_LETTERS.get(int(m.group(1)), "?") for m in (PS2_PRESS.search(line) for line in f) if m)


def readable(data):
    return data.decode("cp437").replace("\r\n", "\n").splitlines(keepends=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos", required=True)
    parser.add_argument("--usbstall", required=True)
    parser.add_argument("--usbprinter", required=True)
    parser.add_argument("--machines", required=True)
    parser.add_argument("case")
    args = parser.parse_args()
    expected_names = [name for name in sorted(os.listdir(args.case)) if name.startswith(EXPECTED)]
    if not expected_names:
        # A case that compares nothing would pass whatever the driver did.
        print(f"{args.case}: no {EXPECTED}NAME file to compare")
        return 1
    if not os.path.isfile(os.path.join(HARNESS, "freedos_pc.py")):
        print("skipped: the shared FreeDOS harness tests/freedos/freedos_pc.py is not there")
        return SKIPPED
    sys.path.insert(0, HARNESS)
    import freedos_pc  # noqa: E402
    directory = freedos_pc.require_freedos()
    if shared_machine(args.case) is not None and not os.path.isfile(os.path.join(USB_MACHINES, "usb_machines.py")):
        print("skipped: the shared machine list tests/usb_machines/ is not there")
        return SKIPPED
    power_off = os.path.join(args.dos, "POWEROFF.COM")
    if not os.path.isfile(power_off):
        print(f"skipped: {power_off} is not built")
        return SKIPPED

    with tempfile.TemporaryDirectory(prefix="hostdrv_case_") as work:
        tree = os.path.join(work, "tree")
        os.makedirs(tree)
        for name in PROGRAMS:
            with open(os.path.join(args.dos, name), "rb") as src, open(os.path.join(tree, name), "wb") as dst:
                dst.write(src.read())
        diskette = os.path.join(work, "boot.img")
        freedos_pc.make_diskette(diskette, directory, tree=tree, autoexec=lines_of(os.path.join(args.case, "autoexec")),
                                 power_off=power_off)
        rounds = key_rounds(args.case)
        unplugged = unplugged_device(args.case)
        machine, devices = machine_arguments(args.case, work, args.usbstall, args.usbprinter, args.machines)
        typing = {}
        if rounds or unplugged:
            machine = machine + typing_arguments(work)
            during = typist(freedos_pc, work, rounds) if rounds else unplugger(freedos_pc, work, unplugged)
            typing = {"qmp": os.path.join(work, "qmp.sock"), "during": during}
        try:
            result = freedos_pc.boot(diskette, timeout=BOOT_SECONDS, extra_args=machine, **typing)
            # QEMU has ended and closed the devices' sockets: each usbstall ends by itself.
            served = servers.ended(devices)
        finally:
            servers.stop(devices)
        if result.during_error:
            print(f"{args.case}: {'typing' if rounds else 'the unplug'} failed: {result.during_error}")
            return 1
        if result.problem() or served:
            print(f"{args.case}: {result.problem() or served}")
            return 1
        failed = False
        typed_on_ps2 = "".join(letters for keyboard, letters in rounds if keyboard == "ps2")
        if rounds and ps2_letters_seen(work) != typed_on_ps2:
            # What the USB keyboard typed must not have reached the PS/2 one, or the keys KEYLOG
            # wrote prove nothing of the BIOS's USB keyboard.
            failed = True
            print(f"the PS/2 keyboard got the keys {ps2_letters_seen(work)!r}, not only {typed_on_ps2!r}")
        printed = printed_check(args.case, work)
        if printed:
            failed = True
            print(printed)
        for name in expected_names:
            dos_name = name[len(EXPECTED):]
            with open(os.path.join(args.case, name), "rb") as f:
                expected = f.read()
            seen = freedos_pc.read_file(diskette, "\\" + dos_name)
            if seen == expected:
                continue
            failed = True
            if seen is None:
                print(f"{dos_name}: not written by the run")
                continue
            print(f"{dos_name} differs:")
            sys.stdout.writelines(difflib.unified_diff(readable(expected), readable(seen), "expected", "FreeDOS"))
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
