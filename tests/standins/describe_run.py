#!/usr/bin/env python3
"""Runs standin_describe on one machine file into a fresh empty folder and checks what it did.

  describe_run.py --describe BIN --machine FILE --status N [--stdout REGEX] [--stderr REGEX]
                  [--writes NAME ...]

The exit status must be N, standard output and standard error must match their expressions
(searched, multi-line), and afterwards the folder must hold exactly the files that --writes names:
none when it names none.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

RUN_SECONDS = 30


def problems_of(options):
    with tempfile.TemporaryDirectory(prefix="describe_") as out:
        done = subprocess.run([options.describe, "--out", out, options.machine], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=RUN_SECONDS)
        written = sorted(os.listdir(out))
    problems = []
    if done.returncode != options.status:
        problems.append(f"exit status {done.returncode}, expected {options.status}")
    for stream, text, pattern in (("standard output", done.stdout, options.stdout),
                                  ("standard error", done.stderr, options.stderr)):
        if pattern is not None and not re.search(pattern, text, re.MULTILINE):
            problems.append(f"{stream} does not match /{pattern}/: {text!r}")
    if written != sorted(options.writes):
        problems.append(f"the folder holds {written or 'nothing'}, expected {sorted(options.writes) or 'nothing'}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--describe", required=True)
    parser.add_argument("--machine", required=True)
    parser.add_argument("--status", type=int, required=True)
    parser.add_argument("--stdout")
    parser.add_argument("--stderr")
    parser.add_argument("--writes", nargs="*", default=[])
    options = parser.parse_args()
    problems = problems_of(options)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
