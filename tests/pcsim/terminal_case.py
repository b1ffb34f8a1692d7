#!/usr/bin/env python3
"""Runs a DOS program in pcsim with a terminal (a pseudo-terminal) as its standard input and output.

  keyboard_keys_reach_the_program_unechoed
          KEYECHO.EXE without --keys: the keys typed on the terminal reach the program (it ends at
          "q" with the number of keys read), they are not echoed by the terminal, and the terminal
          settings are back as they were when pcsim ends.
  live_screen_in_ansi_colours
          COLOUR.EXE: the screen is shown live on the terminal with its attributes as ANSI colours.
"""
import argparse
import os
import pty
import select
import subprocess
import sys
import termios
import time

RUN_SECONDS = 15
KEYS = b"abXq"


def run_on_terminal(command, keys):
    """Runs `command` on a fresh terminal, typing `keys` one by one; gives status, output, terminal before/after."""
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=subprocess.PIPE)
    output = b""
    typed = 0
    deadline = time.time() + RUN_SECONDS
    while time.time() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            output += os.read(master, 65536)
            continue
        if process.poll() is not None:
            break
        if typed < len(keys):
            os.write(master, keys[typed:typed + 1])
            typed += 1
    if process.poll() is None:
        process.kill()
    process.wait()
    after = termios.tcgetattr(slave)
    os.close(master)
    os.close(slave)
    return process.returncode, output, process.stderr.read(), before, after


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True)
    parser.add_argument("check", choices=["keyboard_keys_reach_the_program_unechoed", "live_screen_in_ansi_colours"])
    options = parser.parse_args()
    problems = []
    if options.check == "keyboard_keys_reach_the_program_unechoed":
        status, output, errors, before, after = run_on_terminal(
            [options.pcsim, os.path.join(options.dos, "KEYECHO.EXE")], KEYS)
        if status != len(KEYS):
            problems.append(f"exit status {status}, not {len(KEYS)} (keys read); stderr {errors!r}")
        # The screen shows the program's own lines, in which "X" and "q" never appear: a terminal
        # that echoed the typed keys would show them.
        for line in (b"07h key 0061", b"08h key 0062", b"07h key 0058", b"08h key 0071"):
            if line not in output:
                problems.append(f"the terminal never showed {line!r}")
        if b"X" in output or b"q" in output:
            problems.append("the typed keys were echoed")
        if before != after:
            problems.append("the terminal settings were not restored")
    else:
        status, output, errors, _, _ = run_on_terminal([options.pcsim, os.path.join(options.dos, "COLOUR.EXE")], b"")
        if status != 0:
            problems.append(f"exit status {status}; stderr {errors!r}")
        # "COLOUR" in attributes 0Ch, 0Ah, 09h, 1Eh, 4Fh, 70h: light red, light green, light blue,
        # yellow on blue, white on red, black on light grey (ANSI 9x bright foregrounds, 4x backgrounds).
        for cell in (b"\x1b[0;91;40mC", b"\x1b[0;92;40mO", b"\x1b[0;94;40mL", b"\x1b[0;93;44mO",
                     b"\x1b[0;97;41mU", b"\x1b[0;30;47mR"):
            if cell not in output:
                problems.append(f"the live screen lacks {cell!r}")
    for problem in problems:
        print(problem)
    if problems:
        print(f"--- terminal output (last 2000 bytes):\n{output[-2000:]!r}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
