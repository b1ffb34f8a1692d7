#!/usr/bin/env python3
"""Runs one case of a DOS program whose LPT port is bridged to a fake printer on a Unix socket.

The case folder holds:
  fake              the fake printer's MODE and REPLY (see fake_printer.py), one per line
  device_id.txt     the Device ID text the bridge gives for the fake
  machine.json      the machine file; @SOCKET@ and @DEVICE_ID@ stand for the socket and the Device ID file
  args              pcsim's arguments after --machine and --stdout-file, one per line (@DOS@: the DOS programs)
  expected.file, expected.stderr, expected.status   what DYEMETER writes to the file, to standard error, its code
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True)
    parser.add_argument("case")
    a = parser.parse_args()
    read = lambda name: open(os.path.join(a.case, name), "rb").read()
    fake = read("fake").decode().splitlines()
    with tempfile.TemporaryDirectory() as tmp:
        socket_path = os.path.join(tmp, "printer.sock")
        machine = read("machine.json").decode().replace("@SOCKET@", socket_path).replace(
            "@DEVICE_ID@", os.path.join(a.case, "device_id.txt"))
        with open(os.path.join(tmp, "machine.json"), "w") as f:
            f.write(machine)
        printer = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_printer.py"), socket_path, *fake],
                                   stdout=subprocess.PIPE)
        try:
            if printer.stdout.readline() != b"ready\n":
                print("the fake printer did not start")
                return 1
            out = os.path.join(tmp, "out.txt")
            args = [line.replace("@DOS@", a.dos) for line in read("args").decode().splitlines()]
            run = subprocess.run([a.pcsim, "--machine", os.path.join(tmp, "machine.json"), "--stdout-file", out, *args],
                                 capture_output=True, timeout=60)
        finally:
            printer.kill()
            printer.wait()
        failures = []
        got_file = open(out, "rb").read() if os.path.exists(out) else b""
        for name, got in [("expected.file", got_file), ("expected.stderr", run.stderr),
                          ("expected.status", b"%d\n" % run.returncode)]:
            if got != read(name):
                failures.append(f"{name} differs:\n--- expected\n{read(name).decode('cp437')}\n--- actual\n{got.decode('cp437')}")
        for f in failures:
            print(f)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
