#!/usr/bin/env python3
"""The project's performance figures: size and memory of every DOS program, and runs in pcsim.

For each program in build/dos: its file size and the memory it asks DOS for (an EXE's header:
PSP + load module + minimum allocation; a .COM takes the largest free block). For each measured
run on the virtual PC: the exit status, the instructions executed, the DOS calls made, the bytes
written per handle and the most memory each program owned while it ran, as pcsim's --stats
file gives them, the bytes the run takes from disk (program files loaded, file reads), and the
sectors a DOS with BUFFERS=20 reads from disk for them (pcsim's model of DOS's sector buffers).
Then the same default PLUGLIST run on FreeDOS in QEMU (tests/freedos/): the bytes and reads it
costs the diskette, from QEMU's block trace, beyond the same boot without it.

A figure that has a budget stands beside it, with how far it is under or over.
"""
import argparse
import os
import shutil
import shlex
import struct
import subprocess
import sys
import tempfile
import zipfile

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(REPO, "tests", "freedos"))
import freedos_pc  # noqa: E402

PARAGRAPH = 16
PSP_PARAGRAPHS = 0x10
MZ_SIGNATURE = b"MZ"
RUN_TIMEOUT_SECONDS = 60
# Enough blanks to answer every MORE prompt of a default run.
MORE_ANSWERS = " " * 64

# What a DOS machine with little memory and a slow disk can afford.
FILE_BUDGETS = {"PLUGLIST.EXE": 12800, "DYEMETER.EXE": 10240, "NAMEBOOK.COM": 3072, "LEXIDESK.COM": 3072}
DISK_BYTES_BUDGET = 96 * 1024      # per run of PLUGLIST: loads and reads together
SECTOR_BYTES = 512
# The default run of PLUGLIST on a real DOS with BUFFERS=20: the sectors it reads from disk, in bytes.
# It holds for pcsim's model of the sector buffers and for FreeDOS in QEMU alike.
DISK_SECTOR_BYTES_BUDGET = 80 * 1024
# The keys in the BIOS buffer before the run on FreeDOS (KEYS.COM's tail): blanks for its MORE prompts.
FREEDOS_MORE_ANSWERS = "\\x20" * 16
MEMORY_BUDGETS = {"PLUGLIST": 20480}  # bytes the program owns while a lookup runs


def against(value, budget):
    """The budget column: the budget and the margin, or nothing when the figure has none."""
    if budget is None:
        return ""
    margin = budget - value
    verdict = f"{margin} under" if margin >= 0 else f"OVER by {-margin}"
    return f"   budget {budget} ({verdict})"


def exe_memory(path):
    """Bytes an MZ program's header asks for, from its PSP on; None for anything else."""
    with open(path, "rb") as f:
        header = f.read(32)
    if len(header) < 32 or header[:2] != MZ_SIGNATURE:
        return None
    last_page, pages, _, header_paragraphs, min_alloc = struct.unpack_from("<5H", header, 2)
    file_size = pages * 512 - (512 - last_page if last_page else 0)
    load_paragraphs = (file_size - header_paragraphs * PARAGRAPH + PARAGRAPH - 1) // PARAGRAPH
    return (PSP_PARAGRAPHS + load_paragraphs + min_alloc) * PARAGRAPH


def show_sizes(dos_dir):
    print("DOS programs")
    print(f"  {'program':<14}{'file bytes':>12}{'memory asked':>16}")
    for name in sorted(os.listdir(dos_dir)):
        if not name.upper().endswith((".EXE", ".COM")):
            continue
        path = os.path.join(dos_dir, name)
        memory = exe_memory(path)
        asked = f"{memory}" if memory is not None else "largest block"
        size = os.path.getsize(path)
        print(f"  {name:<14}{size:>12}{asked:>16}{against(size, FILE_BUDGETS.get(name))}")


# The stand-in drivers: the program, the description file it loads.
STANDINS = (("USBSTAND", "USBHOST.DSC"), ("LPTSTAND", "PRINTERS.DSC"))


def elf_symbol(elf, name):
    out = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[2] == name:
            return int(fields[0], 16)
    return None


def show_resident_sizes(build, machine):
    """What each stand-in keeps resident with the machine's descriptions: its PSP and its own
    resident part (code, data, stack: up to the ELF symbol __resident_end), then the description,
    rounded up to paragraphs as the program asks DOS to keep it."""
    describe = os.path.join(build, "bin", "standin_describe")
    print(f"\nResident stand-in drivers, with the descriptions of {machine}")
    print(f"  {'program':<14}{'PSP + own':>12}{'description':>13}{'resident':>10}{'paragraphs':>12}")
    with tempfile.TemporaryDirectory() as tmp:
        if subprocess.run([describe, "--out", tmp, machine], capture_output=True).returncode != 0:
            print(f"  {describe} could not describe the machine")
            return
        for program, description in STANDINS:
            end = elf_symbol(os.path.join(build, "standins", program + ".elf"), "__resident_end")
            path = os.path.join(tmp, description)
            if end is None or not os.path.exists(path):
                print(f"  {program + '.COM':<14}not built, or no such section in the machine file")
                continue
            paragraphs = (end + os.path.getsize(path) + PARAGRAPH - 1) // PARAGRAPH
            print(f"  {program + '.COM':<14}{end:>12}{os.path.getsize(path):>13}{paragraphs * PARAGRAPH:>10}"
                  f"{paragraphs:>12}")


def read_stats(path):
    stats = {"dos_call": [], "dos_writes": [], "peak_memory": []}
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            if fields[0] in stats:
                stats[fields[0]].append(fields[1:])
            elif len(fields) == 2:
                stats[fields[0]] = fields[1]
    return stats


def measure(pcsim, label, args, disk_budget=None, sector_budget=None):
    """Prints a run's figures; gives (failures, the run's bytes from disk or None, the bytes of the
    sectors a DOS with sector buffers reads for it or None)."""
    print(f"\n{label}")
    with tempfile.TemporaryDirectory() as tmp:
        stats_file = os.path.join(tmp, "stats")
        command = [pcsim, "--stats", stats_file] + [a.replace("@TMP@", tmp) for a in args]
        # The stats file's name is an artefact of the bench; the rest is the run as a user types it.
        print("  pcsim " + " ".join(shlex.quote(a) for a in command[3:]))
        try:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=RUN_TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            print(f"  did not end within {RUN_TIMEOUT_SECONDS} s")
            return 1, None, None
        print(f"  exit status        {done.returncode}")
        if done.returncode == 125:
            print("  " + done.stderr.decode("latin-1").strip())
        stats = read_stats(stats_file)
        if stats is None or "instructions" not in stats:
            print("  statistics missing: this pcsim wrote no --stats figures")
            return 0, None, None
        print(f"  instructions       {stats['instructions']}")
        print(f"  DOS calls          {stats.get('dos_calls', '?')}")
        calls = ", ".join(f"{function}h x{count}" for function, count in stats["dos_call"])
        if calls:
            print(f"    by function      {calls}")
        for handle, count, size in stats["dos_writes"]:
            print(f"  writes to handle {handle}: {count} calls, {size} bytes")
        disk = sector_bytes = None
        if "disk_bytes_loaded" in stats:
            loaded, read = int(stats["disk_bytes_loaded"]), int(stats["disk_bytes_read"])
            disk = loaded + read
            print(f"  bytes from disk    {loaded + read} (programs loaded {loaded}, file reads {read})"
                  f"{against(loaded + read, disk_budget)}")
        if "disk_sectors_read" in stats:
            sectors = int(stats["disk_sectors_read"])
            sector_bytes = sectors * SECTOR_BYTES
            print(f"  sectors from disk  {sectors} with BUFFERS={stats.get('sector_buffers', '?')}: "
                  f"{sectors * SECTOR_BYTES} bytes{against(sectors * SECTOR_BYTES, sector_budget)}")
        for name, paragraphs, size in stats["peak_memory"]:
            print(f"  memory owned by {name}: {size} bytes at most ({paragraphs} paragraphs)"
                  f"{against(int(size), MEMORY_BUDGETS.get(name))}")
    return 0, disk, sector_bytes


def freedos_diskette_reads(directory, tree, autoexec, power_off, work):
    """(bytes, reads) that QEMU served from the boot diskette over a whole boot, or None."""
    disk, trace = os.path.join(work, "a.img"), os.path.join(work, "trace.txt")
    freedos_pc.make_diskette(disk, directory, tree=tree, autoexec=autoexec, power_off=power_off)
    if os.path.exists(trace):
        os.remove(trace)
    result = freedos_pc.boot(disk, timeout=RUN_TIMEOUT_SECONDS, trace=trace)
    if result.problem():
        print(f"  FreeDOS boot: {result.problem()}")
        return None
    reads = freedos_pc.disk_reads(trace)
    return sum(size for _, _, size in reads), len(reads)


def show_freedos_disk(build, pcsim_bytes, pcsim_sector_bytes):
    """PLUGLIST's default run on FreeDOS: the package (without its sources) on a boot diskette, the
    package's stand-ins loaded with its descriptions of the default machine, BUFFERS=20; the disk
    reads of that boot with the run beyond those of the same boot without it."""
    print("\nPLUGLIST, default run on FreeDOS in QEMU (the package on a diskette, BUFFERS=20)")
    directory = freedos_pc.freedos_dir()
    reason = freedos_pc.missing_reason(directory)
    if reason:
        print(f"  skipped: no FreeDOS to boot: {reason} (set FREEDOS_DIR)")
        return 0
    dos_dir = os.path.join(build, "dos")
    with tempfile.TemporaryDirectory(prefix="bench_freedos_") as work:
        package = os.path.join(work, "PLUGDYE.ZIP")
        subprocess.run([sys.executable, os.path.join(REPO, "tools", "dist", "make_dist.py"), "--dos", dos_dir,
                        "--out", package], check=True, capture_output=True)
        tree = os.path.join(work, "a")
        with zipfile.ZipFile(package) as z:
            z.extractall(tree, [n for n in z.namelist() if not n.startswith("SOURCE/")])
        shutil.copyfile(os.path.join(dos_dir, "KEYS.COM"), os.path.join(tree, "KEYS.COM"))
        set_up = ["A:\\STANDINS\\USBSTAND.COM A:\\STANDINS\\USBHOST.DSC > NUL",
                  "A:\\STANDINS\\LPTSTAND.COM A:\\STANDINS\\PRINTERS.DSC > NUL",
                  f"A:\\KEYS.COM {FREEDOS_MORE_ANSWERS}"]
        power_off = os.path.join(dos_dir, "POWEROFF.COM")
        without = freedos_diskette_reads(directory, tree, set_up, power_off, work)
        # A run that fails ends the boot with POWEROFF's byte 9, so that no figure is taken from it.
        with_run = freedos_diskette_reads(directory, tree, set_up + ["A:\\BIN\\PLUGLIST.EXE", "if errorlevel 1 "
                                                                     + freedos_pc.POWER_OFF + " 9"], power_off, work)
    if without is None or with_run is None:
        return 1
    size, reads = with_run[0] - without[0], with_run[1] - without[1]
    print(f"  bytes from disk    {size} in {reads} reads, beyond the boot's own {without[0]} in {without[1]}"
          f"{against(size, DISK_SECTOR_BYTES_BUDGET)}")
    if pcsim_bytes is not None:
        print(f"  pcsim's count      {pcsim_bytes} bytes (programs loaded and file reads, no sectors or buffers)")
    if pcsim_sector_bytes is not None:
        print(f"  pcsim's sectors    {pcsim_sector_bytes} bytes (its model of BUFFERS=20)")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--machine", default="machines/default.json")
    options = parser.parse_args()
    dos_dir = os.path.join(options.build, "dos")
    pcsim = os.path.join(options.build, "bin", "pcsim")

    show_sizes(dos_dir)
    show_resident_sizes(options.build, options.machine)
    if not os.access(pcsim, os.X_OK):
        print(f"\n{pcsim} is not built: no run figures")
        return 1
    machine = ["--machine", options.machine]
    runs = [
        ("PLUGLIST, default run", machine + ["--keys", MORE_ANSWERS, os.path.join(dos_dir, "PLUGLIST.EXE")],
         DISK_BYTES_BUDGET, DISK_SECTOR_BYTES_BUDGET),
        ("PLUGLIST, output redirected to a file",
         machine + ["--stdout-file", "@TMP@/pluglist.out", os.path.join(dos_dir, "PLUGLIST.EXE")], DISK_BYTES_BUDGET),
        ("DYEMETER, default run", machine + ["--keys", MORE_ANSWERS, os.path.join(dos_dir, "DYEMETER.EXE")], None),
    ]
    measured = [measure(pcsim, label, args, *budgets) for label, args, *budgets in runs]
    failures = sum(failed for failed, _, _ in measured)
    failures += show_freedos_disk(options.build, *measured[0][1:])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
