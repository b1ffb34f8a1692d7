"""The servers of pcsim/usbredir/ (usbprinter, usbstall) run for a test with QEMU as their peer:
started and listening before QEMU starts, and each ended by itself once QEMU has ended."""
import os
import re
import subprocess
import time

SOCKET_SECONDS = 10   # for a server to listen
END_SECONDS = 15      # for a server to end once its peer has closed the socket


def start(commands, sockets):
    """Starts each command (standard error piped) and returns the processes once every path of
    `sockets` is there; RuntimeError with what the servers said when one ends first or the time
    runs out (the others are stopped)."""
    processes = [subprocess.Popen(c, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE) for c in commands]
    deadline = time.monotonic() + SOCKET_SECONDS
    while not all(os.path.exists(s) for s in sockets):
        if time.monotonic() > deadline or any(p.poll() is not None for p in processes):
            said = "; ".join(f"{os.path.basename(p.args[0])} ended with {p.returncode}: "
                             + p.stderr.read().decode(errors="replace").strip() for p in processes if p.poll() is not None)
            stop(processes)
            raise RuntimeError("a server did not come up: " + (said or f"no socket within {SOCKET_SECONDS} s"))
        time.sleep(0.02)
    return processes


def ended(processes):
    """What went wrong once the peer has ended and closed every socket, "" when each server ended
    by itself with 0; one still running is stopped."""
    problems = []
    for p in processes:
        name = os.path.basename(p.args[0])
        try:
            _, err = p.communicate(timeout=END_SECONDS)
        except subprocess.TimeoutExpired:
            stop([p])
            problems.append(f"{name} still running after its peer had ended")
            continue
        if p.returncode != 0:
            problems.append(f"{name} ended with {p.returncode}: {err.decode(errors='replace').strip()}")
    return "; ".join(problems)


def stop(processes):
    for p in processes:
        if p.poll() is None:
            p.kill()
            p.communicate()


# A bulk OUT packet in a server's log: its length and its bytes (all of them: a full-speed packet
# holds at most 64, as many as the log shows), then what the printer made of it.
BULK_OUT = re.compile(r"bulk OUT (\d+) bytes:((?: [0-9A-F]{2})*): (.*)")


def bulk_out_data(log):
    """The bytes of every bulk OUT packet of a server's log, in order, and the lines of packets that
    were not taken at once (held, stalled): the bytes received only mean what was printed when
    that list is empty."""
    data, refused = bytearray(), []
    with open(log, encoding="latin-1") as f:
        for line in f:
            m = BULK_OUT.match(line.rstrip("\n"))
            if not m:
                continue
            packet = bytes.fromhex(m.group(2))
            if len(packet) != int(m.group(1)) or m.group(3).startswith(("held", "stall")):
                refused.append(line.strip())
            data += packet
    return bytes(data), refused
