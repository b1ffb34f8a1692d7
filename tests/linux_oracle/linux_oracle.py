#!/usr/bin/env python3
"""Linux as the oracle of a USB bus: one machine of tests/usb_machines booted with Debian's kernel and
a small initramfs (initramfs.py, init.sh) that copies sysfs's view of the bus onto a diskette; then
`usbimport --sysfs` makes a machine file of the copy and pcsim runs PLUGLIST on it. The report must
equal cases/MACHINE/expected.file (README.md here says why each line of it is what it is).

  linux_oracle.py --usbimport PATH --pcsim PATH --dos DIR [--record] [--keep DIR] MACHINE

The kernel: LINUX_ORACLE_KERNEL names a vmlinuz, whose modules are /lib/modules/VERSION for the
VERSION its name ends with; else the newest /boot/vmlinuz-VERSION with such a folder. Without
qemu-system-x86_64, a kernel or a static busybox the test prints one line and is skipped (77).
"""
import argparse
import glob
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "usb_machines"))
sys.path.insert(0, os.path.join(TESTS, "freedos"))
sys.path.insert(0, os.path.join(TESTS, "golden"))
import freedos_pc  # noqa: E402
import initramfs  # noqa: E402
import usb_machines  # noqa: E402
from run_case import readable_diff  # noqa: E402

QEMU = "qemu-system-x86_64"
MEMORY_MB = 256
BOOT_SECONDS = 150
DISKETTE_BYTES = 1474560
# No console but the serial one, with every boot message (the console is all a failed boot leaves),
# and a panic ends QEMU at once (with -no-reboot) instead of waiting.
# The harness's "-serial none" leaves the first serial port empty: the console file is the second, ttyS1.
KERNEL_COMMAND_LINE = "console=ttyS1 panic=-1"
# On the host's clock: under -icount this 64-bit guest crashed at random points once the host was
# loaded (README.md here); what it reports does not depend on how fast its clock runs.
VIRTUAL_CLOCK = False
TOOL_SECONDS = 30


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(freedos_pc.SKIPPED)


def find_kernel():
    """(vmlinuz, modules folder) or None."""
    named = os.environ.get("LINUX_ORACLE_KERNEL")
    candidates = [named] if named else sorted(glob.glob("/boot/vmlinuz-*"), key=os.path.getmtime, reverse=True)
    for kernel in candidates:
        version = os.path.basename(kernel)[len("vmlinuz-"):]
        modules = os.path.join("/lib/modules", version)
        if os.path.isfile(kernel) and os.access(kernel, os.R_OK) and os.path.isfile(os.path.join(modules, "modules.dep")):
            return kernel, modules
    return None


def require_tools():
    if shutil.which(QEMU) is None:
        skip(f"{QEMU} is not installed (Debian's qemu-system-x86)")
    found = find_kernel()
    if found is None:
        skip("no Linux kernel: no readable /boot/vmlinuz-VERSION with /lib/modules/VERSION/modules.dep "
             "(Debian's linux-image-amd64 gives one; LINUX_ORACLE_KERNEL names another)")
    if not os.path.isfile(initramfs.BUSYBOX) or not initramfs.is_static_elf(initramfs.BUSYBOX):
        skip(f"{initramfs.BUSYBOX} is not a static busybox (Debian's busybox-static)")
    return found


def unpack_copy(diskette, dest):
    """The guest's gzip'd tar from the diskette (the zeros behind it ignored) into `dest`."""
    with open(diskette, "rb") as f:
        packed = f.read()
    stream = zlib.decompressobj(wbits=16 + zlib.MAX_WBITS)
    archive = stream.decompress(packed)
    if not stream.eof:
        raise RuntimeError("the diskette holds no whole gzip stream: the guest wrote no copy")
    with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
        extract_tree(tar, dest)


def extract_tree(tar, dest):
    """Folders, regular files and symbolic links only, each name below `dest`; the links last, so
    that no file is written through one (the guest's copy is taken as untrusted as any sysfs tree)."""
    links = []
    for member in tar.getmembers():
        parts = os.path.normpath(member.name).split(os.sep)
        if os.path.isabs(member.name) or ".." in parts:
            raise RuntimeError(f"the copy names {member.name!r}, outside its folder")
        path = os.path.join(dest, *[p for p in parts if p != "."])
        if member.isdir():
            os.makedirs(path, exist_ok=True)
        elif member.isfile():
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o644), "wb") as f:
                f.write(tar.extractfile(member).read())
        elif member.issym():
            links.append((member.linkname, path))
        else:
            raise RuntimeError(f"the copy holds {member.name!r}, neither a folder, a file nor a link")
    for target, path in links:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(target, path)


def run(command):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=TOOL_SECONDS)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: status {done.returncode}: {done.stderr.decode(errors='replace').strip()}")
    return done


def boot_linux(kernel, initrd, diskette, console, extra_args, timeout, virtual_clock=VIRTUAL_CLOCK):
    """freedos_pc.boot's result of `kernel` started with `initrd` on a PC with an empty diskette at
    `diskette` (made here) and `extra_args`; the guest's console is written to the file `console`."""
    with open(diskette, "wb") as f:
        f.truncate(DISKETTE_BYTES)
    # The harness turns the first serial port off; this one is the guest's ttyS1, its console.
    args = ["-kernel", kernel, "-initrd", initrd, "-append", KERNEL_COMMAND_LINE, "-no-reboot",
            "-serial", f"file:{console}"] + list(extra_args)
    return freedos_pc.boot(diskette, timeout=timeout, extra_args=args, memory_mb=MEMORY_MB, qemu=QEMU,
                           virtual_clock=virtual_clock)


def oracle_report(machine, kernel, modules, usbimport, pcsim, dos, work):
    """PLUGLIST's report on the machine file that usbimport makes of Linux's view of `machine`."""
    initrd = os.path.join(work, "initramfs.cpio")
    initramfs.write_initramfs(initrd, modules)
    diskette = os.path.join(work, "copy.img")
    console = os.path.join(work, "console.txt")
    result = boot_linux(kernel, initrd, diskette, console, usb_machines.qemu_args(machine), BOOT_SECONDS)
    if result.problem():
        with open(console, encoding="latin-1") as f:
            raise RuntimeError(f"{result.problem()}\nthe end of the guest's console:\n{f.read()[-3000:]}")
    sysfs = os.path.join(work, "sysfs")
    try:
        unpack_copy(diskette, sysfs)
    except (RuntimeError, tarfile.TarError, zlib.error) as e:
        raise RuntimeError(f"the copy on the diskette cannot be read: {e}")
    imported = os.path.join(work, "machine.json")
    run([usbimport, "--sysfs", sysfs, "--output", imported])
    report = os.path.join(work, "report.txt")
    run([pcsim, "--machine", imported, "--stdout-file", report, os.path.join(dos, "PLUGLIST.EXE")])
    with open(report, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--usbimport", required=True)
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True)
    parser.add_argument("--record", action="store_true", help="write expected.file from the run")
    parser.add_argument("--keep", help="a folder that keeps the run's files (the copy of sysfs, the machine file)")
    parser.add_argument("machine")
    options = parser.parse_args()
    if options.machine not in usb_machines.machines():
        print(f"{options.machine}: no such machine in {usb_machines.MACHINES_FILE}")
        return 1
    kernel, modules = require_tools()
    work = tempfile.mkdtemp(prefix="linux_oracle_")
    try:
        report = oracle_report(options.machine, kernel, modules, options.usbimport, options.pcsim, options.dos, work)
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        print(f"{options.machine}: {e}\n(the run's files are kept in {work})")
        return 1
    if options.keep:
        shutil.copytree(work, options.keep, dirs_exist_ok=True, symlinks=True)
    shutil.rmtree(work, ignore_errors=True)
    return judge(options.machine, report, os.path.join(HERE, "cases", options.machine, "expected.file"),
                 options.record, "the machine")


def judge(name, got, expected_path, record, source):
    """The exit status of a run that gave `got`: 0 when it equals the file at `expected_path`, else 1
    with the difference shown; with `record` the file is written from `got` instead (every line then
    to be read against `source` before it is committed)."""
    if record:
        os.makedirs(os.path.dirname(expected_path), exist_ok=True)
        with open(expected_path, "wb") as f:
            f.write(got)
        print(f"wrote {expected_path}: read every line against {source} before committing it")
        return 0
    if not os.path.exists(expected_path):
        print(f"{expected_path} is missing (--record writes it)")
        return 1
    with open(expected_path, "rb") as f:
        expected = f.read()
    if got != expected:
        print(readable_diff(name, expected, got))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
