#!/usr/bin/env python3
"""usbprinter's own bounds, without QEMU: it ends by itself when the peer closes, when no peer comes
within --wait, and it refuses a socket path that is something else, or a port with no printer.

  server_case.py --usbprinter PATH CASE      (CASE: one of CASES below)
"""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
MACHINE = os.path.join(REPO, "machines", "default.json")
END_SECONDS = 10


def run(usbprinter, work, extra, peer=None, machine=MACHINE):
    """usbprinter on work/p.sock with `extra` options; `peer` gets the socket path once it is there.
    (return code, standard error, log text)."""
    path, log = os.path.join(work, "p.sock"), os.path.join(work, "p.log")
    p = subprocess.Popen([usbprinter, "--machine", machine, "--socket", path, "--log", log] + extra,
                         stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if peer:
        deadline = time.monotonic() + END_SECONDS
        while not os.path.exists(path) and p.poll() is None and time.monotonic() < deadline:
            time.sleep(0.02)
        peer(path)
    try:
        _, err = p.communicate(timeout=END_SECONDS)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        return None, "still running after the peer was gone", ""
    text = open(log, encoding="utf-8").read() if os.path.exists(log) else ""
    return p.returncode, err.decode(errors="replace"), text


def connect_and_close(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    s.recv(80)      # the printer's hello comes first
    s.close()


def case_ends_when_the_peer_closes(usbprinter, work):
    code, err, log = run(usbprinter, work, ["--port", "LPT3"], connect_and_close)
    return code == 0 and log.endswith("peer closed the connection\n") and not os.path.exists(os.path.join(work, "p.sock")), \
        f"status {code}, stderr {err!r}, log {log!r}"


def case_gives_up_when_no_peer_comes(usbprinter, work):
    code, err, _ = run(usbprinter, work, ["--wait", "0"])
    path = os.path.join(work, "p.sock")
    return code == 1 and err == f"usbprinter: {path}: no peer connected within 0 s\n" and not os.path.exists(path), \
        f"status {code}, stderr {err!r}"


def case_refuses_a_path_that_is_no_socket(usbprinter, work):
    path = os.path.join(work, "p.sock")
    with open(path, "w") as f:
        f.write("keep me")
    code, err, _ = run(usbprinter, work, [])
    return code == 1 and err == f"usbprinter: {path}: exists and is no socket\n" and open(path).read() == "keep me", \
        f"status {code}, stderr {err!r}"


def case_refuses_a_port_without_a_printer(usbprinter, work):
    code, err, _ = run(usbprinter, work, ["--port", "LPT7"])
    return code == 1 and err == f"usbprinter: {MACHINE}: LPT7 has no printer attached\n", f"status {code}, stderr {err!r}"


def case_refuses_a_machine_file_that_is_a_fifo(usbprinter, work):
    # Nobody writes the FIFO: a reader that opened it would wait for ever.
    fifo = os.path.join(work, "machine.json")
    os.mkfifo(fifo)
    code, err, _ = run(usbprinter, work, [], machine=fifo)
    return code == 1 and err == f"usbprinter: {fifo}: cannot be read\n", f"status {code}, stderr {err!r}"


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--usbprinter", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="usbprinter_") as work:
        ok, detail = CASES[options.case](options.usbprinter, work)
    if not ok:
        print(f"{options.case}: {detail}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
