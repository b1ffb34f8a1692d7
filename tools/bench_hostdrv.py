"""The USB host driver's figures for make bench: its resident size with the frame list, worst case
and as loaded on FreeDOS, and the virtual time from its load to its staying resident on a QEMU PC
with a hub and six devices (tests/hostdrv/README.md says how the FreeDOS runs are made)."""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
HARNESS = os.path.join(REPO, "tests", "freedos")

RESIDENT_BUDGET = 12288
LOAD_MS_BUDGET = 2000
FRAME_LIST = 4096
PARAGRAPH = 16
MS_PER_TICK = 3600000 / 65543
# A hub on root port 1 with five devices behind it, a storage stick on root port 2.
MACHINE = ["-device", "piix3-usb-uhci,id=uhci", "-device", "usb-hub,bus=uhci.0,port=1",
           "-device", "usb-kbd,bus=uhci.0,port=1.1", "-device", "usb-mouse,bus=uhci.0,port=1.2",
           "-device", "usb-tablet,bus=uhci.0,port=1.3", "-audiodev", "none,id=sound",
           "-device", "usb-audio,bus=uhci.0,port=1.4,audiodev=sound",
           "-chardev", "file,id=serial,path=/dev/null", "-device", "usb-serial,bus=uhci.0,port=1.5,chardev=serial",
           "-drive", "if=none,id=stick,format=raw,file=@STICK@", "-device", "usb-storage,bus=uhci.0,port=2,drive=stick"]
PROGRAMS = ["HOSTDRV.COM", "CLOCK.COM"]


def against(value, budget):
    margin = budget - value
    return f"   budget {budget} ({f'{margin} under' if margin >= 0 else f'OVER by {-margin}'})"


def resident_end(elf):
    out = subprocess.run(["nm", elf], capture_output=True, text=True).stdout
    found = re.search(r"^([0-9a-f]+) \w __resident_end$", out, re.M)
    return int(found.group(1), 16) if found else None


def placed_bytes(elf):
    """The size of the data the load places beside the frame list (its load-time copy)."""
    out = subprocess.run(["nm", "-S", elf], capture_output=True, text=True).stdout
    found = re.search(r"^[0-9a-f]+ ([0-9a-f]+) \w \S*placed_at_load\S*$", out, re.M)
    return int(found.group(1), 16) if found else 0


def transfer_stack_bytes():
    """The transfers' stack, placed as the data is (TRANSFER_STACK_BYTES of platform/stay_resident.h)."""
    with open(os.path.join(REPO, "hostdrv", "platform", "stay_resident.h"), encoding="utf-8") as f:
        found = re.search(r"TRANSFER_STACK_BYTES = (\d+);", f.read())
    return int(found.group(1)) if found else 0


def kept_bytes(end, pieces, psp):
    """What the load keeps with its PSP at physical address `psp` (platform/main.cpp's stay_resident):
    the frame list on the first 4 KiB boundary behind the resident part, each placed piece in turn in
    the slack in front of it where it fits, else behind the list."""
    free = (end + PARAGRAPH - 1) // PARAGRAPH * PARAGRAPH
    frames = (psp + end + FRAME_LIST - 1) // FRAME_LIST * FRAME_LIST - psp
    behind = frames + FRAME_LIST
    for piece in pieces:
        if free + piece <= frames:
            free += piece
        else:
            behind += piece
    return (behind + PARAGRAPH - 1) // PARAGRAPH * PARAGRAPH


def freedos_load(dos_dir):
    """(ticks from load to resident, the load's text), or a reason why there is no run."""
    if not os.path.isfile(os.path.join(HARNESS, "freedos_pc.py")):
        return "the shared FreeDOS harness is not there"
    sys.path.insert(0, HARNESS)
    import freedos_pc
    directory = freedos_pc.freedos_dir()
    reason = freedos_pc.missing_reason(directory)
    power_off = os.path.join(dos_dir, "POWEROFF.COM")
    if reason or not os.path.isfile(power_off):
        return reason or f"{power_off} is not built"
    with tempfile.TemporaryDirectory(prefix="bench_hostdrv_") as work:
        tree = os.path.join(work, "tree")
        os.makedirs(tree)
        for name in PROGRAMS:
            with open(os.path.join(dos_dir, name), "rb") as src, open(os.path.join(tree, name), "wb") as dst:
                dst.write(src.read())
        stick = os.path.join(work, "stick.img")
        with open(stick, "wb") as f:
            f.truncate(1 << 20)
        diskette = os.path.join(work, "boot.img")
        freedos_pc.make_diskette(diskette, directory, tree=tree, power_off=power_off,
                                 autoexec=["CLOCK > A:\\BEFORE.TXT", "HOSTDRV /B > A:\\LOAD.TXT", "CLOCK > A:\\AFTER.TXT"])
        result = freedos_pc.boot(diskette, extra_args=[a.replace("@STICK@", stick) for a in MACHINE])
        if result.problem():
            return result.problem()
        texts = [freedos_pc.read_file(diskette, "\\" + n) for n in ("BEFORE.TXT", "AFTER.TXT", "LOAD.TXT")]
        if None in texts:
            return "the run wrote no tick counts"
        return int(texts[1]) - int(texts[0]), texts[2].decode("cp437")


def show_hostdrv(build):
    dos_dir = os.path.join(build, "dos")
    print("\nUSB host driver HOSTDRV.COM")
    end = resident_end(os.path.join(build, "hostdrv", "HOSTDRV.elf"))
    if end is None:
        print("  not built")
        return
    pieces = [placed_bytes(os.path.join(build, "hostdrv", "HOSTDRV.elf")), transfer_stack_bytes()]
    worst = max(kept_bytes(end, pieces, psp) for psp in range(0, FRAME_LIST, PARAGRAPH))
    print(f"  resident part (PSP, code, entry stack)    {end} bytes")
    print(f"  placed: table and descriptors, stack      {pieces[0]} and {pieces[1]} bytes, in the frame list's"
          f" slack or behind it")
    print(f"  resident with the frame list, worst case  {worst} bytes (over every place DOS may load it)"
          f"{against(worst, RESIDENT_BUDGET)}")
    run = freedos_load(dos_dir)
    if isinstance(run, str):
        print(f"  no FreeDOS run: {run}")
        return
    ticks, load = run
    kept = re.search(r"(\d+) bytes resident", load)
    if kept:
        print(f"  resident on FreeDOS in QEMU               {kept.group(1)} bytes{against(int(kept.group(1)), RESIDENT_BUDGET)}")
    else:
        print("  on FreeDOS the driver did not stay resident:\n    " + load.strip().replace("\r\n", "\n    "))
    ms = round(ticks * MS_PER_TICK)
    print(f"  load to resident, hub and six devices     {ticks} ticks = {ms} ms of virtual time"
          f" (to a tick){against(ms, LOAD_MS_BUDGET)}")
