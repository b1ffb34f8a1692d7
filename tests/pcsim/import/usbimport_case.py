#!/usr/bin/env python3
"""usbimport as a user runs it: the machine file of the real Dell dump, the notes on standard error, and bad
input that leaves an existing output file as it was and no temporary file behind."""
import argparse
import json
import os
import subprocess
import sys
import tempfile


def run(usbimport, *args):
    return subprocess.run([usbimport, *args], capture_output=True, timeout=30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--usbimport", required=True)
    parser.add_argument("--repo", required=True)
    a = parser.parse_args()
    lsusb = os.path.join(a.repo, "tests", "fixtures", "lsusb")
    golden = os.path.join(a.repo, "tests", "golden", "pluglist")
    failures = []

    def check(what, condition, detail=""):
        if not condition:
            failures.append(f"{what}: {detail}")

    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "dell.json")
        r = run(a.usbimport, "--output", out, os.path.join(lsusb, "dell-dm051-ich7.lsusb.txt"))
        check("dell import status", r.returncode == 0, r.stderr.decode())
        with open(out, "rb") as f, open(os.path.join(golden, "imported_lsusb_dell", "machine.json"), "rb") as g:
            check("dell import is the golden case's machine file", f.read() == g.read())
        with open(out) as f:
            notes = json.load(f)["notes"]
        shown = [line[len("usbimport: note: "):] for line in r.stderr.decode().splitlines()]
        check("standard error names the file's notes", shown == notes, "\n".join(shown))
        check("dell import gives the file's mode of any file", (os.stat(out).st_mode & 0o777) == (0o666 & ~current_umask()),
              oct(os.stat(out).st_mode))

        audio = os.path.join(tmp, "audio.json")
        r = run(a.usbimport, "--output", audio, os.path.join(lsusb, "teufel-cinebar-one.lsusb.txt"))
        with open(audio, "rb") as f, open(os.path.join(golden, "imported_lsusb_audio", "machine.json"), "rb") as g:
            check("audio import is the golden case's machine file", r.returncode == 0 and f.read() == g.read())
        os.unlink(audio)

        before = b'{"kept": true}\n'
        with open(out, "wb") as f:
            f.write(before)
        r = run(a.usbimport, "--output", out, os.path.join(lsusb, "dell-cut-short.lsusb.txt"))
        check("cut-short status", r.returncode == 1, str(r.returncode))
        check("cut-short message names the line", r.stderr.decode() ==
              f"usbimport: {os.path.join(lsusb, 'dell-cut-short.lsusb.txt')}:327: the Interface Descriptor has no "
              "bInterfaceClass: the text is cut short\n", r.stderr.decode())
        with open(out, "rb") as f:
            check("cut-short leaves the old file", f.read() == before)
        check("no temporary file is left", sorted(os.listdir(tmp)) == ["dell.json"], str(os.listdir(tmp)))

        r = run(a.usbimport, "--output", os.path.join(tmp, "no", "such", "x.json"), os.path.join(lsusb, "teufel-cinebar-one.lsusb.txt"))
        check("unwritable output status", r.returncode == 1, str(r.returncode))
        check("unwritable output is named", r.stderr.decode().endswith(
            f"usbimport: {os.path.join(tmp, 'no', 'such', 'x.json')}: cannot create a temporary file beside it: No such file or directory\n"),
            r.stderr.decode())

        r = run(a.usbimport, "--sysfs", os.path.join(a.repo, "tests", "fixtures", "sysfs", "desktop"))
        check("sysfs import to standard output", r.returncode == 0 and json.loads(r.stdout)["usb_host"]["hosts"][0]["irq"] == 23,
              r.stderr.decode())

        for args, message in [((), "give either an lsusb -v file or --sysfs ROOT"),
                              (("--sysfs", "/sys", "x.txt"), "give either an lsusb -v file or --sysfs ROOT"),
                              (("--tree",), "--tree needs a value"), (("--frobnicate",), "unknown option --frobnicate")]:
            r = run(a.usbimport, *args)
            check(f"usage {args}", r.returncode == 2 and r.stderr.decode().startswith(f"usbimport: {message}\nusage:"),
                  r.stderr.decode())
        r = run(a.usbimport, "--help")
        check("help names the exit statuses", r.returncode == 0 and b"Exit status: 0 when the file is written, 1 when"
              b" the input cannot be read" in r.stdout, r.stdout.decode())
        r = run(a.usbimport, "--version")
        check("version", (r.returncode, r.stdout) == (0, b"usbimport 0.1, the USB bus importer of pcsim\n"), r.stdout.decode())
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


if __name__ == "__main__":
    sys.exit(main())
