#!/usr/bin/env python3
"""Runs a DOS program in pcsim with a terminal (a pseudo-terminal) as its standard input and output.

  keyboard_keys_reach_the_program_unechoed
          KEYECHO.EXE without --keys: the keys typed on the terminal reach the program (it ends at
          "q" with the number of keys read), they are not echoed by the terminal, and the terminal
          settings are back as they were when pcsim ends.
  live_screen_in_ansi_colours
          COLOUR.EXE: the screen is shown live on the terminal with its attributes as ANSI colours.
  keyboard_status_names_the_waiting_key
          A few bytes of code poll INT 16h AH=01h until a key waits, then read it with AH=00h: the
          status call must give the same key as the read (it ends with the key as its code).
"""
import argparse
import os
import pty
import select
import subprocess
import sys
import tempfile
import termios
import time

RUN_SECONDS = 15
KEYS = b"abXq"
KEY_GAP = 0.1
# 100: mov ah,01h / int 16h / jz 100h      poll until a key waits
# 106: mov bx,ax / mov ah,00h / int 16h    BX = the key the poll saw, AX = the key read
# 10C: cmp ax,bx / jne 114h / mov ah,4Ch / int 21h     the same: end with the key's code
# 114: mov ax,4CFFh / int 21h                          different: end with FFh
PEEK_THEN_READ = bytes([0xB4, 0x01, 0xCD, 0x16, 0x74, 0xFA, 0x89, 0xC3, 0xB4, 0x00, 0xCD, 0x16, 0x39, 0xD8,
                        0x75, 0x04, 0xB4, 0x4C, 0xCD, 0x21, 0xB8, 0xFF, 0x4C, 0xCD, 0x21])


def run_on_terminal(command, keys):
    """Runs `command` on a fresh terminal, typing `keys` one by one; gives status, output, terminal before/after.

    The first key is typed once the screen shows (pcsim has set the terminal up by then), the others
    one every KEY_GAP seconds.
    """
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=subprocess.PIPE)
    output = b""
    typed = 0
    last_typed = 0.0
    deadline = time.time() + RUN_SECONDS
    while time.time() < deadline:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            output += os.read(master, 65536)
        elif process.poll() is not None:
            break
        if output and typed < len(keys) and time.time() - last_typed >= KEY_GAP:
            os.write(master, keys[typed:typed + 1])
            typed += 1
            last_typed = time.time()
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
    parser.add_argument("check", choices=["keyboard_keys_reach_the_program_unechoed", "live_screen_in_ansi_colours",
                                          "keyboard_status_names_the_waiting_key"])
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
    elif options.check == "keyboard_status_names_the_waiting_key":
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "PEEK.COM")
            with open(program, "wb") as f:
                f.write(PEEK_THEN_READ)
            status, output, errors, _, _ = run_on_terminal([options.pcsim, program], b"k")
        if status != ord("k"):
            problems.append(f"exit status {status}, not {ord('k')} (the key); stderr {errors!r}")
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
