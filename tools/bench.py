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
import shlex
import struct
import subprocess
import sys
import tempfile

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(REPO, "tests", "freedos"))
import disk_traffic  # noqa: E402
import freedos_pc  # noqa: E402
import bench_hostdrv  # noqa: E402
import bench_usb_printer  # noqa: E402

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


def show_freedos_disk(build, pcsim_bytes, pcsim_sector_bytes):
    """PLUGLIST's default run on FreeDOS (tests/freedos/disk_traffic.py) beside pcsim's figures."""
    print("\nPLUGLIST, default run on FreeDOS in QEMU (the package on a diskette, BUFFERS=20)")
    directory = freedos_pc.freedos_dir()
    reason = freedos_pc.missing_reason(directory)
    if reason:
        print(f"  skipped: no FreeDOS to boot: {reason} (set FREEDOS_DIR)")
        return 0
    try:
        run = disk_traffic.pluglist_run(directory, os.path.join(build, "dos"))
    except RuntimeError as e:
        print(f"  {e}")
        return 1
    print(f"  bytes from disk    {run.bytes} in {run.reads} reads, beyond the boot's own {run.boot_bytes} in "
          f"{run.boot_reads}{against(run.bytes, DISK_SECTOR_BYTES_BUDGET)}")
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
    bench_hostdrv.show_hostdrv(options.build)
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
    failures += bench_usb_printer.show_usb_printer(options.build)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
