#!/usr/bin/env python3
"""A fake printer on a Unix socket, for the whole-run cases of the host printer bridge.

  fake_printer.py SOCKET MODE [REPLY]
MODE epson: answers each ink quantity request (the bytes "IQ" 01 00 01 of a remote-mode frame) with REPLY;
     silent: takes every byte and never answers;
     hangs_up: closes the connection when an ink quantity request arrives, before any answer;
     drips: once an ink quantity request arrived, sends the first byte of REPLY (default "x") every
     20 ms, never quiet for long and never done.
It serves one connection, then ends. It writes "ready" on standard output once the socket listens.
"""
import os
import socket
import sys

IQ_COMMAND = b"IQ\x01\x00\x01"


DRIP_SECONDS = 0.02


def drip(conn, byte):
    """Takes every byte; from the first ink quantity request on, sends `byte` every DRIP_SECONDS."""
    conn.settimeout(DRIP_SECONDS)
    pending = b""
    asked = False
    while True:
        try:
            data = conn.recv(4096)
            if not data:
                return
            pending += data
            asked = asked or IQ_COMMAND in pending
        except socket.timeout:
            pass
        if asked:
            try:
                conn.sendall(byte)
            except OSError:
                return


def serve(conn, mode, reply):
    if mode == "drips":
        drip(conn, reply[:1] or b"x")
        return
    pending = b""
    while True:
        data = conn.recv(4096)
        if not data:
            return
        pending += data
        if mode == "hangs_up" and IQ_COMMAND in pending:
            return
        if mode == "epson" and IQ_COMMAND in pending:
            conn.sendall(reply)
            pending = b""


def main():
    path, mode = sys.argv[1], sys.argv[2]
    reply = sys.argv[3].encode("latin-1").decode("unicode_escape").encode("latin-1") if len(sys.argv) > 3 else b""
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(1)
    server.settimeout(60)
    print("ready", flush=True)
    conn, _ = server.accept()
    with conn:
        serve(conn, mode, reply)
    server.close()


if __name__ == "__main__":
    main()
