"""A PC that boots FreeDOS in QEMU, for tests that need a real DOS kernel (README.md beside this file).

The FreeDOS files are not part of the repository: they are looked for in FREEDOS_DIR (default
../shared/freedos from the repository root) and checked against their sha256; a test without them
calls require_freedos(), which prints one line and ends the test as skipped.

A run: lay out a host folder as the diskette's root (make_diskette adds the kernel, the shell,
CONFIG.SYS and AUTOEXEC.BAT), optionally a hard disk C: (make_hard_disk), boot() it, and read the
files the run wrote back (read_file, read_tree). AUTOEXEC.BAT ends with POWEROFF.COM (built by the
project, tests/freedos/dos/), which ends QEMU through its isa-debug-exit device; a boot that does not
end by itself is stopped at its timeout. The virtual clock is tied to instructions
(-icount shift=7,sleep=off): a run takes the same virtual time on every run, and waits for BIOS
ticks take far less real time than they count.
"""
import hashlib
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))

# The files a boot needs, with the sha256 that SOURCES.md beside them gives.
FREEDOS_FILES = {
    "KERNEL.SYS": "b1bbcdf37e4127004cb4e92c3ba8a98434dea4664e38b530e7c028db6c4b09b9",
    "COMMAND.COM": "745797cbf7c03047addb90ed09da0b7805725719a33252d8ebc63b316b01dcfe",
    "BOOTSECT.BIN": "4511221444c49651fcd81116d706fa066e10bd1c8c65c552ebc2512cbadeefb9",
}
# CTest's SKIP_RETURN_CODE of the tests that boot FreeDOS.
SKIPPED = 77

QEMU = "qemu-system-i386"
DEBUG_EXIT_PORT = 0xF4
POWER_OFF = "A:\\POWEROFF.COM"
# SWITCHES=/F: no wait for the F5 and F8 keys before CONFIG.SYS (three seconds of a boot of four).
DEFAULT_CONFIG = ["SWITCHES=/F", "FILES=20", "BUFFERS=20", "SHELL=A:\\COMMAND.COM /E:512 /P"]
MEMORY_MB = 16
DURING_END_SECONDS = 10
# A hard disk of one FAT16 partition from the second track on, in QEMU's geometry of 16 heads and 63
# sectors a track.
SECTOR = 512
HEADS, SECTORS_PER_TRACK = 16, 63
PARTITION_START = SECTORS_PER_TRACK
FAT16_UNDER_32MB = 0x04
# mtools without long names: the guest sees 8.3 names only, in capitals.
MTOOLS_ENV = dict(os.environ, MTOOLS_NO_VFAT="1", MTOOLS_SKIP_CHECK="1")


def default_freedos_dir():
    """../shared/freedos beside the repository; for a git worktree, beside its main checkout too."""
    candidates = [os.path.join(REPO, "..", "shared", "freedos")]
    done = subprocess.run(["git", "-C", REPO, "rev-parse", "--path-format=absolute", "--git-common-dir"],
                          capture_output=True, text=True)
    if done.returncode == 0:
        candidates.append(os.path.join(os.path.dirname(done.stdout.strip()), "..", "shared", "freedos"))
    found = next((c for c in candidates if os.path.isdir(c)), candidates[0])
    return os.path.normpath(found)


def freedos_dir():
    return os.environ.get("FREEDOS_DIR") or default_freedos_dir()


def missing_reason(directory):
    """Why `directory` cannot boot FreeDOS (a missing file, a wrong sha256, a missing tool), or None."""
    for tool in (QEMU, "mformat", "mcopy"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed (tools/setup.sh installs qemu-system-x86 and mtools)"
    for name, sha in FREEDOS_FILES.items():
        path = os.path.join(directory, name)
        if not os.path.isfile(path):
            return f"{path} is missing"
        with open(path, "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != sha:
                return f"{path} is not the expected file (sha256 differs)"
    return None


def require_freedos():
    """The FreeDOS folder; without it, one line saying why and the test ends as skipped."""
    directory = freedos_dir()
    reason = missing_reason(directory)
    if reason:
        print(f"skipped: no FreeDOS to boot: {reason} (set FREEDOS_DIR; tests/freedos/README.md says which files)")
        sys.exit(SKIPPED)
    return directory


def dos_lines(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def mtools(*args):
    done = subprocess.run(list(args), env=MTOOLS_ENV, capture_output=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)}: {done.stderr.decode(errors='replace').strip()}")


def copy_tree_in(image, tree):
    """Every file and folder of the host folder `tree` onto the root of the FAT file system `image`."""
    entries = [os.path.join(tree, name) for name in sorted(os.listdir(tree))]
    if entries:
        mtools("mcopy", "-i", image, "-s", "-Q", "-D", "o", *entries, "::/")


def make_diskette(path, directory, tree=None, autoexec=(), config=DEFAULT_CONFIG, power_off=None):
    """A 1.44 MB FreeDOS boot diskette at `path`: the kernel and shell from `directory`, CONFIG.SYS
    of the `config` lines, AUTOEXEC.BAT of the `autoexec` lines, then POWEROFF.COM from `power_off`
    (its host path) as the last command when given, and the files and folders of `tree` at its root."""
    mtools("mformat", "-i", path, "-C", "-f", "1440", "-B", os.path.join(directory, "BOOTSECT.BIN"),
           "-v", "FREEDOS", "::")
    with tempfile.TemporaryDirectory(prefix="freedos_boot_") as tmp:
        names = []
        for name in ("KERNEL.SYS", "COMMAND.COM"):
            names.append(os.path.join(directory, name))
        commands = ["@echo off"] + list(autoexec)
        if power_off:
            shutil.copyfile(power_off, os.path.join(tmp, "POWEROFF.COM"))
            names.append(os.path.join(tmp, "POWEROFF.COM"))
            commands.append(POWER_OFF)
        for name, lines in (("CONFIG.SYS", config), ("AUTOEXEC.BAT", commands)):
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(dos_lines(lines))
            names.append(os.path.join(tmp, name))
        mtools("mcopy", "-i", path, "-Q", "-D", "o", *names, "::/")
    if tree:
        copy_tree_in(path, tree)


def partition(image):
    """The FAT partition of a hard disk image as mtools names it."""
    return f"{image}@@{PARTITION_START * SECTOR}"


def make_hard_disk(path, tree=None, megabytes=16):
    """A hard disk image at `path` with one FAT16 partition (the guest's C: as the first) holding the files and
    folders of `tree` at its root."""
    sectors = megabytes * 1024 * 1024 // SECTOR
    count = sectors - PARTITION_START
    last_cylinder = min(sectors // (HEADS * SECTORS_PER_TRACK) - 1, 1023)
    chs_end = bytes([HEADS - 1, SECTORS_PER_TRACK | ((last_cylinder >> 8) << 6), last_cylinder & 0xFF])
    entry = struct.pack("<B3sB3sII", 0x80, bytes([1, 1, 0]), FAT16_UNDER_32MB, chs_end, PARTITION_START, count)
    boot_record = bytearray(SECTOR)
    boot_record[446:462] = entry
    boot_record[510:512] = b"\x55\xAA"
    with open(path, "wb") as f:
        f.write(boot_record)
        f.truncate(sectors * SECTOR)
    mtools("mformat", "-i", partition(path), "-T", str(count), "-h", str(HEADS), "-s", str(SECTORS_PER_TRACK),
           "-H", str(PARTITION_START), "-v", "DRIVE_C", "::")
    if tree:
        copy_tree_in(partition(path), tree)


class boot_result:
    """How a boot ended: `guest_code` is the byte POWEROFF wrote (None when QEMU ended otherwise)."""

    def __init__(self, status, timed_out, seconds, stderr):
        self.status = status
        self.timed_out = timed_out
        self.seconds = seconds
        self.stderr = stderr
        self.guest_code = (status - 1) // 2 if not timed_out and status % 2 == 1 else None

    def problem(self):
        """Why the boot did not end by POWEROFF's byte 0, or None."""
        if self.timed_out:
            return f"QEMU did not end by itself within {self.seconds:.0f} s"
        if self.guest_code != 0:
            return f"QEMU ended with status {self.status}: {self.stderr.strip()[-300:]}"
        return None


def boot(diskette, hard_disks=(), timeout=60, extra_args=(), trace=None, memory_mb=MEMORY_MB, qemu=QEMU,
         qmp=None, during=None):
    """Boots the diskette (with the hard disks as C:, D:, ... in order) and waits until the guest ends
    QEMU or `timeout` seconds of real time pass. The clock chip runs on the virtual clock too
    (-rtc clock=vm): on the host's clock a BIOS wait (INT 15h AH=86h, counted by its interrupts)
    lasted hundreds of times longer than asked while the virtual clock ran ahead; on the virtual clock
    it lasts twice as long. `extra_args`: more QEMU arguments (controllers, devices); `trace`: a
    file that gets QEMU's log of every read from the disks (blk_co_preadv, see disk_reads); `qemu`:
    another QEMU of the same PC (qemu-system-x86_64 for a 64-bit guest that -kernel starts);
    `qmp`: the path of a QMP socket that QEMU serves (qmp_client talks to it); `during`: a function
    run in a thread while QEMU runs (to type keys, say); what it raises is the result's
    `during_error`, and the boot is stopped then."""
    command = [qemu, "-display", "none", "-m", str(memory_mb), "-nic", "none",
               "-drive", f"file={diskette},format=raw,if=floppy", "-boot", "a",
               "-device", f"isa-debug-exit,iobase={DEBUG_EXIT_PORT:#x},iosize=0x04",
               "-serial", "none", "-monitor", "none", "-icount", "shift=7,sleep=off", "-rtc", "clock=vm"]
    for disk in hard_disks:
        command += ["-drive", f"file={disk},format=raw,if=ide"]
    if trace:
        command += ["-trace", f"blk_co_preadv,file={trace}"]
    if qmp:
        command += ["-qmp", f"unix:{qmp},server=on,wait=off"]
    command += list(extra_args)
    start = time.monotonic()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    errors = []
    helper = None
    if during:
        def run_during():
            try:
                during()
            except Exception as e:  # noqa: BLE001 - handed to the caller with the result
                errors.append(e)
                process.kill()
        helper = threading.Thread(target=run_during, daemon=True)
        helper.start()
    try:
        _, stderr = process.communicate(timeout=timeout)
        timed_out = False
    except subprocess.TimeoutExpired:
        process.kill()
        _, stderr = process.communicate()
        timed_out = True
    if helper:
        # QEMU's sockets are closed now: a `during` still waiting on them ends at once.
        helper.join(timeout=DURING_END_SECONDS)
        if helper.is_alive():
            errors.append(RuntimeError(f"still running {DURING_END_SECONDS} s after QEMU ended"))
    result = boot_result(-1 if timed_out else process.returncode, timed_out, time.monotonic() - start,
                         (stderr or b"").decode(errors="replace"))
    result.during_error = errors[0] if errors else None
    return result


class qmp_client:
    """A connection to the QMP socket of a boot(qmp=PATH): waits up to `seconds` for QEMU to serve
    it, then command(name, **arguments) gives the command's answer or raises RuntimeError."""

    def __init__(self, path, seconds=20):
        deadline = time.monotonic() + seconds
        while True:
            try:
                self.socket = socket.socket(socket.AF_UNIX)
                self.socket.settimeout(seconds)
                self.socket.connect(path)
                break
            except OSError:
                self.socket.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.stream = self.socket.makefile("rw", encoding="utf-8")
        self.stream.readline()  # the greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        self.stream.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.stream.flush()
        while True:
            answer = json.loads(self.stream.readline() or "{}")
            if "event" in answer:
                continue
            if "return" not in answer:
                raise RuntimeError(f"QMP {name}: {answer.get('error', answer)}")
            return answer["return"]

    def close(self):
        self.stream.close()
        self.socket.close()


def read_file(image, dos_path):
    """The bytes of a file on a diskette image (or a hard disk's partition(image)), or None."""
    done = subprocess.run(["mtype", "-i", image, "::" + dos_path.replace("\\", "/")], env=MTOOLS_ENV,
                          capture_output=True)
    return done.stdout if done.returncode == 0 else None


def read_tree(image, dest):
    """Every file and folder of a FAT image's root into the host folder `dest`."""
    os.makedirs(dest, exist_ok=True)
    mtools("mcopy", "-i", image, "-s", "-n", "-Q", "::/*", dest)


TRACE_READ = re.compile(r"blk_co_preadv blk (0x[0-9a-f]+|\(nil\)) bs (0x[0-9a-f]+|\(nil\)) offset (\d+) bytes (\d+)")


def disk_reads(trace):
    """The reads of a trace file: (device, offset, bytes), in order."""
    reads = []
    with open(trace, encoding="latin-1") as f:
        for line in f:
            m = TRACE_READ.search(line)
            if m:
                reads.append((m.group(1), int(m.group(3)), int(m.group(4))))
    return reads
