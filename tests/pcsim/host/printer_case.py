#!/usr/bin/env python3
"""Runs a whole-program case whose printer port is bridged to a fake printer on a Unix socket.

The case folder is one of tests/golden/run_case.py (args, expected files, README), plus:
  fake              the fake printer's MODE and REPLY (see fake_printer.py), one per line
  device_id.txt     the Device ID text the bridge gives for the fake
  machine.json      the machine file, where @SOCKET@ and @DEVICE_ID@ stand for the socket and the Device ID file
This script starts the fake printer, copies the case with those two placeholders filled in, and lets
run_case.py run and compare it.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_CASE = os.path.join(HERE, "..", "..", "golden", "run_case.py")


def main():
    *options, case = sys.argv[1:]
    with tempfile.TemporaryDirectory() as tmp:
        socket_path = os.path.join(tmp, "printer.sock")
        copy = os.path.join(tmp, os.path.basename(os.path.normpath(case)))
        shutil.copytree(case, copy)
        with open(os.path.join(case, "machine.json")) as f:
            machine = f.read().replace("@SOCKET@", socket_path).replace("@DEVICE_ID@", os.path.join(copy, "device_id.txt"))
        with open(os.path.join(copy, "machine.json"), "w") as f:
            f.write(machine)
        with open(os.path.join(case, "fake")) as f:
            fake = f.read().splitlines()
        printer = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_printer.py"), socket_path, *fake],
                                   stdout=subprocess.PIPE)
        try:
            if printer.stdout.readline() != b"ready\n":
                print("the fake printer did not start")
                return 1
            return subprocess.run([sys.executable, RUN_CASE, *options, copy]).returncode
        finally:
            printer.kill()
            printer.wait()


if __name__ == "__main__":
    sys.exit(main())
