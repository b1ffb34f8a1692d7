"""What a PLUGLIST run costs the disk under a real DOS kernel: FreeDOS boots from a diskette that holds
the DOS package (without its sources), loads the package's stand-ins with its descriptions of the
default machine, and runs PLUGLIST from the package's BIN folder, its lookups and data files beside
it, with BUFFERS=20. The figure is what QEMU's block trace shows the boot reading beyond the same
boot without the run: the program files, the data files, and the directory and FAT sectors DOS
reads for them.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

import freedos_pc

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BOOT_SECONDS = 60
# The keys in the BIOS buffer before the run (KEYS.COM's tail): blanks for its MORE prompts.
MORE_ANSWERS = "\\x20" * 16
# A run that fails ends the boot with this POWEROFF byte, so that no figure is taken from it.
FAILED_RUN = 9


class figure:
    """Bytes and reads of the run beyond the boot's own (`boot_bytes`, `boot_reads`); `fat_reads`
    of them are of the FAT, whose reads depend on where the disk's free clusters lie."""

    def __init__(self, with_run, without):
        self.bytes, self.reads = with_run[0] - without[0], with_run[1] - without[1]
        self.fat_reads = with_run[2] - without[2]
        self.boot_bytes, self.boot_reads = without[:2]


def fat_bytes(disk):
    """The byte range of a FAT disk image's FATs, from its boot sector."""
    with open(disk, "rb") as f:
        boot = f.read(32)
    sector = int.from_bytes(boot[11:13], "little")
    reserved, fats, per_fat = int.from_bytes(boot[14:16], "little"), boot[16], int.from_bytes(boot[22:24], "little")
    return range(reserved * sector, (reserved + fats * per_fat) * sector)


def diskette_reads(directory, tree, autoexec, power_off, work):
    """(bytes, reads, FAT reads) QEMU served from the boot diskette over a whole boot; raises when
    the boot did not end by POWEROFF's byte 0."""
    disk, trace = os.path.join(work, "a.img"), os.path.join(work, "trace.txt")
    freedos_pc.make_diskette(disk, directory, tree=tree, autoexec=autoexec, power_off=power_off)
    if os.path.exists(trace):
        os.remove(trace)
    result = freedos_pc.boot(disk, timeout=BOOT_SECONDS, trace=trace)
    if result.problem():
        raise RuntimeError(f"FreeDOS boot: {result.problem()}")
    reads = freedos_pc.disk_reads(trace)
    fat = fat_bytes(disk)
    return sum(size for _, _, size in reads), len(reads), sum(1 for _, at, _ in reads if at in fat)


def pluglist_run(directory, dos_dir, redirected=False):
    """The figure of PLUGLIST's default run (its output to A:\\OUT.TXT when `redirected`)."""
    with tempfile.TemporaryDirectory(prefix="freedos_disk_") as work:
        package = os.path.join(work, "PLUGDYE.ZIP")
        subprocess.run([sys.executable, os.path.join(REPO, "tools", "dist", "make_dist.py"), "--dos", dos_dir,
                        "--out", package], check=True, capture_output=True)
        tree = os.path.join(work, "a")
        with zipfile.ZipFile(package) as z:
            z.extractall(tree, [n for n in z.namelist() if not n.startswith("SOURCE/")])
        shutil.copyfile(os.path.join(dos_dir, "KEYS.COM"), os.path.join(tree, "KEYS.COM"))
        set_up = ["A:\\STANDINS\\USBSTAND.COM A:\\STANDINS\\USBHOST.DSC > NUL",
                  "A:\\STANDINS\\LPTSTAND.COM A:\\STANDINS\\PRINTERS.DSC > NUL",
                  f"A:\\KEYS.COM {MORE_ANSWERS}"]
        run = "A:\\BIN\\PLUGLIST.EXE" + (" > A:\\OUT.TXT" if redirected else "")
        power_off = os.path.join(dos_dir, "POWEROFF.COM")
        without = diskette_reads(directory, tree, set_up, power_off, work)
        with_run = diskette_reads(directory, tree, set_up + [run, f"if errorlevel 1 {freedos_pc.POWER_OFF} {FAILED_RUN}"],
                                  power_off, work)
    return figure(with_run, without)
