#!/usr/bin/env python3
"""Runs the programs on the default machine with pcsim's standard output no terminal (a pipe, as in a log or
`| less`) and checks the text that it gets by default: what the screen showed.

  check_screen_text.py --pcsim build/bin/pcsim --dos build/dos --machines machines CHECK

  pluglist_box_characters_as_utf8
          PLUGLIST 0, a blank for the MORE prompt: the text is pluglist_host_0.txt (the rules and table
          lines as UTF-8 box characters, the answered prompt as the divider where it stood), and it is
          also what the program's own console bytes (--console-bytes) leave on a screen; --screen-text,
          which older command lines name, gives the same text.
  dyemeter_gauges_from_text_memory
          DYEMETER LPT1: the text is dyemeter_lpt1.txt with its six gauge bars, which the BIOS writes
          into text memory and which the console bytes therefore lack.
  error_text_where_it_stood
          DYEMETER LPT0: the syntax text that goes to standard error stands in the text after the banner,
          once; pcsim's own standard error stays empty.
  key_wait_without_script_told_in_one_line
          PLUGLIST 0 with no --keys and no terminal: the text shows the first page up to its MORE prompt,
          and standard error holds one line that says which program waits at which prompt, and what to do.
  terminal_untouched_and_raw_bytes_kept_by_console_bytes
          On a terminal the screen text is not written (the live view in colour); with --console-bytes the
          standard output bytes stay the console's code page 437 bytes.
Every text must be UTF-8 without escape codes or carriage returns.
"""
import argparse
import os
import pty
import select
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_SECONDS = 30


def run(options, program, args, keys, option=None):
    """pcsim's run with `option` (--console-bytes, --screen-text or none) and the key script `keys` (None: no --keys)."""
    command = [options.pcsim, "--machine", os.path.join(options.machines, "default.json")]
    if keys is not None:
        command += ["--keys", keys]
    if option:
        command.append(option)
    command += [os.path.join(options.dos, program)] + args
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_SECONDS)
    return done.returncode, done.stdout, done.stderr


class check_failed(Exception):
    """A check that did not hold; explicit, so that python -O cannot remove it as it removes assert."""


def check(condition, problem):
    if not condition:
        raise check_failed(problem)


def readable(data):
    """The bytes as text, refused unless they are UTF-8 free of escape codes and carriage returns."""
    text = data.decode("utf-8")
    if "\x1b" in text or "\r" in text:
        raise check_failed("escape code or carriage return in the text")
    return text


def expected(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return f.read()


def left_on_screen(console_bytes):
    """What console bytes show on an endless screen: CR back to column 0, LF down a row, the rest overwrites."""
    rows, row, column = [[]], 0, 0
    for ch in console_bytes.decode("cp437"):
        if ch == "\r":
            column = 0
        elif ch == "\n":
            row += 1
            if row == len(rows):
                rows.append([])
        else:
            line = rows[row]
            line.extend(" " * (column + 1 - len(line)))
            line[column] = ch
            column += 1
    lines = ["".join(r).rstrip(" ") for r in rows]
    while lines and not lines[-1]:
        lines.pop()
    # cp437 decodes the MORE prompt's 19h as a control character; the screen shows it as an arrow.
    return "".join(line.replace("\x19", "\u2193") + "\n" for line in lines)


def same(actual, wanted, what):
    if actual != wanted:
        a, w = actual.split("\n"), wanted.split("\n")
        for i in range(max(len(a), len(w))):
            x = a[i] if i < len(a) else "<none>"
            y = w[i] if i < len(w) else "<none>"
            if x != y:
                raise check_failed(f"{what}: line {i + 1} is\n  {x!r}\nnot\n  {y!r}")
        raise check_failed(f"{what}: differs")


def pluglist_box_characters_as_utf8(options):
    status, out, err = run(options, "PLUGLIST.EXE", ["0"], " ")
    check(status == 0 and err == b"", (status, err))
    text = readable(out)
    same(text, expected("pluglist_host_0.txt"), "screen text")
    check("\u2550" * 79 + "\n" in text and "\u2500\u2500\u2500\u2500 \u2500\u2500\u2500\u2500" in text,
          "no double rule of 79 columns or no single rules of the table heading")
    check("\n\u2193\u2193\u2193 MORE \u2193\u2193\u2193\n     Microsoft Corp.\n" in text, "no MORE divider before the vendor name")
    _, console, _ = run(options, "PLUGLIST.EXE", ["0"], " ", "--console-bytes")
    same(text, left_on_screen(console), "screen text against the console bytes")
    _, named, _ = run(options, "PLUGLIST.EXE", ["0"], " ", "--screen-text")
    same(readable(named), text, "--screen-text against the default")


def dyemeter_gauges_from_text_memory(options):
    status, out, err = run(options, "DYEMETER.EXE", ["LPT1"], "")
    check(status == 0 and err == b"", (status, err))
    text = readable(out)
    same(text, expected("dyemeter_lpt1.txt"), "screen text")
    bars = [line for line in text.split("\n") if line[18:21] == "% \u2590"]
    check(len(bars) == 6, bars)
    _, console, _ = run(options, "DYEMETER.EXE", ["LPT1"], "", "--console-bytes")
    check(b"\xdb" not in console and b"\xde" not in console, "the bars reach DOS standard output")


def error_text_where_it_stood(options):
    status, out, err = run(options, "DYEMETER.EXE", ["LPT0"], "")
    check(status == 2 and err == b"", (status, err))
    text = readable(out)
    lines = text.split("\n")
    check(lines[3:6] == ["", "SYNTAX: DYEMETER [LPTx] [LPTx] ...",
                         "          where [LPTx] is a Printer Port number between LPT1 and LPT9."], lines[:6])
    check(text.count("SYNTAX:") == 1, text)


def key_wait_without_script_told_in_one_line(options):
    status, out, err = run(options, "PLUGLIST.EXE", ["0"], None)
    check(status == 125, status)
    text = readable(out)
    whole = expected("pluglist_host_0.txt")
    first_page = whole[:whole.index("\u2193\u2193\u2193 MORE \u2193\u2193\u2193\n")]
    same(text, first_page + "\u2666\u2666\u2666 MORE \u2666\u2666\u2666\n", "screen text up to the prompt")
    same(err.decode("utf-8"), 'pcsim: PLUGLIST waits for a key at "\u2666\u2666\u2666 MORE \u2666\u2666\u2666" and no '
         'key is scripted: give --keys, or run it at a terminal (INT 21h AH=0Bh get input status polled 10000 times in '
         'a row, at 0 ms)\n',
         "standard error")


def on_terminal(command):
    master, slave = pty.openpty()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    output = b""
    deadline = time.time() + RUN_SECONDS
    while time.time() < deadline:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            output += chunk
        elif process.poll() is not None:
            break
    process.wait(timeout=RUN_SECONDS)
    os.close(master)
    return process.returncode, output


def terminal_untouched_and_raw_bytes_kept_by_console_bytes(options):
    command = [options.pcsim, "--machine", os.path.join(options.machines, "default.json"), "--keys", "",
               os.path.join(options.dos, "DYEMETER.EXE"), "LPT1"]
    status, shown = on_terminal(command)
    check(status == 0, status)
    # The live view draws every row in colour and ends it with "erase to the end of the line".
    text = shown.decode("utf-8")
    check("\x1b[0;37;40mBlack:" in text, shown[-400:])
    check("\nBlack:" not in text, "a plain text copy of the screen followed the live view")
    status, console, _ = run(options, "PLUGLIST.EXE", ["0"], " ", "--console-bytes")
    check(status == 0, status)
    check(b"\r\n\xcd\xcd\xcd" in console and b"\r\x19\x19\x19 MORE \x19\x19\x19\r\n" in console, console[:300])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True)
    parser.add_argument("--machines", required=True)
    parser.add_argument("check")
    options = parser.parse_args()
    checks = {f.__name__: f for f in (pluglist_box_characters_as_utf8, dyemeter_gauges_from_text_memory,
                                      error_text_where_it_stood, key_wait_without_script_told_in_one_line,
                                      terminal_untouched_and_raw_bytes_kept_by_console_bytes)}
    try:
        checks[options.check](options)
    except check_failed as e:
        print(f"{options.check}: FAILED: {e}")
        return 1
    print(f"{options.check}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
