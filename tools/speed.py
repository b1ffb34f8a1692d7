#!/usr/bin/env python3
"""How fast the virtual PC is, against DOSBox: `make speed` (or tools/speed.py --build build).

1. Loops of a few bytes of code as .COM programs, each run long enough that start-up does not count:
   instructions per second in pcsim (the count from --stats, over the wall time of the run) and in
   DOSBox (the loop's instructions over the run's wall time less that of an empty DOSBox run).
2. DOSBox's start-up: the wall time of a run whose autoexec holds only `exit`.
3. Whole runs of our programs: the same commands in pcsim and DOSBox (no driver in either, so
   PLUGLIST and DYEMETER end early; the lookup programs do their whole work), and pcsim alone on
   the default machine for the full reports.
Each figure is the best of REPEAT runs. DOSBox runs headless, always under `timeout`, with
core=normal and cycles=max (as fast as the host allows). The machine is named at the start.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "dosbox"))
import second_opinion  # noqa: E402

REPEAT = 3
TIMEOUT_SECONDS = 120
LOOP_COUNT = 1 << 24      # iterations of each loop (ECX)


def loop_program(body):
    """mov ecx,LOOP_COUNT / body / dec ecx / jnz body / mov ax,4C00h / int 21h, as .COM bytes."""
    dec_jnz_length = 4
    jump = -(len(body) + dec_jnz_length)
    return (bytes([0x66, 0xB9]) + LOOP_COUNT.to_bytes(4, "little") + body +
            bytes([0x66, 0x49, 0x75, jump & 0xFF]) + bytes([0xB8, 0x00, 0x4C, 0xCD, 0x21]))


LOOPS = [
    # add ax,1 / dec ecx / jnz: the tight loop of three instructions
    ("tight loop: add ax,1 / dec ecx / jnz", bytes([0x05, 0x01, 0x00]), 3),
    # 30 x (add ax,bx) / dec ecx / jnz: a long straight block of register instructions
    ("long block: 30 x add ax,bx / dec ecx / jnz", bytes([0x01, 0xD8] * 30), 32),
    # push ax / pop ax / dec ecx / jnz: a store on every round, into the program's own page
    ("stores: push ax / pop ax / dec ecx / jnz", bytes([0x50, 0x58]), 4),
    # mov [01F0h],ax / dec ecx / jnz: a store into the 4K page that holds the loop, as in tiny-model programs
    ("store into the code's page: mov [01F0h],ax", bytes([0xA3, 0xF0, 0x01]), 3),
]

# The tests' headless DOSBox set-up, with the CPU set to run as fast as the host lets it.
DOSBOX_CONFIG = second_opinion.CONFIG.replace("[speaker]", "[cpu]\ncore=normal\ncycles=max\n[speaker]")


def machine_description():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    load = ", ".join(f"{x:.1f}" for x in os.getloadavg())
    versions = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}  ", "libunicorn2", "dosbox"],
                              capture_output=True, text=True).stdout.strip()
    return (f"nproc {len(os.sched_getaffinity(0))}, {model}, load average {load} at the start\n"
            f"         {versions}")


def best_time(command, env=None):
    best = None
    for _ in range(REPEAT):
        started = time.perf_counter()
        subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TIMEOUT_SECONDS + 10)
        seconds = time.perf_counter() - started
        best = seconds if best is None else min(best, seconds)
    return best


def pcsim_run(options, args, stats_file=None):
    command = [options.pcsim, "--budget", "10000000000"]
    if stats_file:
        command += ["--stats", stats_file]
    return best_time(command + args)


def instructions_in(stats_file):
    with open(stats_file) as f:
        for line in f:
            if line.startswith("instructions "):
                return int(line.split()[1])
    raise SystemExit("no instruction count in " + stats_file)


def dosbox_run(work, commands):
    config = os.path.join(work, "speed.conf")
    with open(config, "w") as f:
        f.write(DOSBOX_CONFIG.format(drive=work, commands="\n".join(commands)))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
    return best_time(["timeout", str(TIMEOUT_SECONDS), "dosbox", "-conf", config, "-exit"], env)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--machine", default="machines/default.json")
    options = parser.parse_args()
    options.pcsim = os.path.join(options.build, "bin", "pcsim")
    dos = os.path.join(options.build, "dos")
    have_dosbox = shutil.which("dosbox") is not None
    print("machine:", machine_description())
    print(f"each figure: the best of {REPEAT} runs; DOSBox core=normal, cycles=max, headless")

    with tempfile.TemporaryDirectory() as work:
        for name in ("PLUGLIST.EXE", "DYEMETER.EXE", "NAMEBOOK.COM", "NAMEBOOK.DAT", "LEXIDESK.COM"):
            shutil.copy(os.path.join(dos, name), work)
        dosbox_start = dosbox_run(work, []) if have_dosbox else None

        print("\nloops of", LOOP_COUNT, "rounds      pcsim M instr/s    DOSBox M instr/s")
        for title, body, per_round in LOOPS:
            program = os.path.join(work, "LOOP.COM")
            with open(program, "wb") as f:
                f.write(loop_program(body))
            stats = os.path.join(work, "loop.stats")
            seconds = pcsim_run(options, [program], stats)
            count = instructions_in(stats)
            assert count >= LOOP_COUNT * per_round, (title, count)
            in_dosbox = "-"
            if have_dosbox:
                loop_seconds = dosbox_run(work, ["LOOP.COM"]) - dosbox_start
                in_dosbox = f"{count / loop_seconds / 1e6:8.0f}" if loop_seconds > 0 else "-"
            print(f"  {title:<44}{count / seconds / 1e6:8.0f}{in_dosbox:>20}")

        print("\nstart-up")
        empty = os.path.join(work, "EMPTY.COM")
        with open(empty, "wb") as f:
            f.write(bytes([0xB8, 0x00, 0x4C, 0xCD, 0x21]))   # mov ax,4C00h / int 21h
        print(f"  pcsim, a program that only exits         {pcsim_run(options, [empty]) * 1000:8.1f} ms")
        if have_dosbox:
            print(f"  DOSBox, an autoexec with only exit       {dosbox_start * 1000:8.1f} ms")

        print("\nwhole runs (wall time)                              pcsim        DOSBox")
        none = os.path.join(os.path.dirname(options.machine) or ".", "none.json")
        for command in (["PLUGLIST.EXE"], ["DYEMETER.EXE"], ["NAMEBOOK.COM", "PCI", "8086h"],
                        ["LEXIDESK.COM", "DeviceDescription", "9", "0", "0", "9", "0", "0"]):
            ours = pcsim_run(options, ["--machine", none, "--keys", "", os.path.join(work, command[0])] + command[1:])
            theirs = f"{dosbox_run(work, [' '.join(command)]) * 1000:8.1f} ms" if have_dosbox else "-"
            shown = " ".join(command) + (", no driver" if command[0].endswith(".EXE") else "")
            print(f"  {shown:<46}{ours * 1000:8.1f} ms {theirs:>13}")
        for command in (["PLUGLIST.EXE"], ["DYEMETER.EXE"]):
            ours = pcsim_run(options, ["--machine", options.machine, "--keys", " " * 64,
                                       os.path.join(dos, command[0])])
            print(f"  {' '.join(command) + ', default machine (full report)':<46}{ours * 1000:8.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
