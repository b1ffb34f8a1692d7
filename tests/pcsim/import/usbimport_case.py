#!/usr/bin/env python3
"""usbimport as a user runs it: the machine file of the real Dell dump, the notes on standard error, bad
input that leaves an existing output file as it was and no temporary file behind, input files that cannot be
read said why in one line, and --output that never replaces what is not a regular file."""
import argparse
import json
import os
import stat
import subprocess
import sys
import tempfile
import threading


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
        check_unreadable_inputs(a.usbimport, tmp, os.path.join(lsusb, "teufel-cinebar-one.lsusb.txt"), check)
        check_output_targets(a.usbimport, tmp, os.path.join(lsusb, "teufel-cinebar-one.lsusb.txt"), check)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


def check_unreadable_inputs(usbimport, tmp, good, check):
    """Each input that cannot be read is named with why, on one line, at once (a FIFO is never waited on)."""
    missing = os.path.join(tmp, "missing.txt")
    fifo = os.path.join(tmp, "nobody-writes")
    os.mkfifo(fifo)
    secret = os.path.join(tmp, "secret.txt")
    with open(secret, "wb") as f:
        f.write(b"Bus 001 Device 001: ID 1d6b:0002\n")
    os.chmod(secret, 0o600)
    cases = [
        ((missing,), missing, "no such file"),
        ((tmp,), tmp, "a folder, not a file"),
        ((fifo,), fifo, "a FIFO (named pipe), not a regular file"),
        (("/dev/zero",), "/dev/zero", "a device, not a regular file"),
        (("--tree", "/dev/zero", good), "/dev/zero", "a device, not a regular file"),
        (("--tree", fifo, good), fifo, "a FIFO (named pipe), not a regular file"),
    ]
    for args, name, why in cases:
        r = run(usbimport, *args)
        check(f"unreadable input {args}", r.returncode == 1 and r.stderr.decode() == f"usbimport: {name}: cannot be read: {why}\n",
              f"{r.returncode} {r.stderr.decode()!r}")
    # Root reads any file, so the refusal is seen as another user.
    prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
    os.chmod(tmp, 0o755)
    r = subprocess.run(prefix + [usbimport, secret], capture_output=True, timeout=30)
    check("unreadable input: permission", r.returncode == 1 and r.stderr.decode() == f"usbimport: {secret}: cannot be read: permission denied\n",
          f"{r.returncode} {r.stderr.decode()!r}")
    os.unlink(fifo)
    os.unlink(secret)


def check_output_targets(usbimport, tmp, good, check):
    """--output replaces only a regular file (or makes a missing one); a FIFO or a character device is written
    into and stays what it is; a folder is refused and left alone."""
    expected = run(usbimport, good).stdout

    fifo = os.path.join(tmp, "out.fifo")
    os.mkfifo(fifo)
    received = []
    reader = threading.Thread(target=lambda: received.append(open(fifo, "rb").read()))
    reader.start()
    r = run(usbimport, "--output", fifo, good)
    reader.join(10)
    check("output into a FIFO", r.returncode == 0 and received == [expected] and stat.S_ISFIFO(os.lstat(fifo).st_mode),
          f"{r.returncode} {r.stderr.decode()!r} {len(received[0]) if received else None}")
    os.unlink(fifo)

    # A copy of /dev/full as root (so that nothing of the system's is at stake), the device itself otherwise.
    full = "/dev/full"
    if os.geteuid() == 0:
        full = os.path.join(tmp, "full")
        os.mknod(full, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
    r = run(usbimport, "--output", full, good)
    check("output into a full device", r.returncode == 1 and r.stderr.decode().endswith(f"usbimport: {full}: cannot write: No space left on device\n")
          and stat.S_ISCHR(os.lstat(full).st_mode), f"{r.returncode} {r.stderr.decode()!r}")
    r = run(usbimport, "--output", "/dev/null", good)
    check("output into /dev/null", r.returncode == 0 and stat.S_ISCHR(os.stat("/dev/null").st_mode), r.stderr.decode())

    folder = os.path.join(tmp, "a-folder")
    os.mkdir(folder)
    r = run(usbimport, "--output", folder, good)
    check("output onto a folder", r.returncode == 1 and r.stderr.decode().endswith(
        f"usbimport: {folder}: a folder: the machine file goes only into a regular file, a FIFO or a character device\n")
        and os.listdir(folder) == [], r.stderr.decode())

    real = os.path.join(tmp, "real.json")
    with open(real, "wb") as f:
        f.write(b"old")
    os.chmod(real, 0o640)
    link = os.path.join(tmp, "link.json")
    os.symlink("real.json", link)
    r = run(usbimport, "--output", link, good)
    with open(real, "rb") as f:
        check("output through a link replaces the file and keeps the link and the mode",
              r.returncode == 0 and f.read() == expected and os.path.islink(link) and (os.stat(real).st_mode & 0o777) == 0o640,
              r.stderr.decode())
    for name in (real, link):
        os.unlink(name)
    leftovers = [n for n in os.listdir(tmp) if ".json." in n or n.startswith("full.")]
    check("no temporary file is left by any output", leftovers == [], str(leftovers))


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


if __name__ == "__main__":
    sys.exit(main())
