#!/usr/bin/env python3
"""Shows DOS output bytes as a person reads them: code page 437 as UTF-8, control bytes other than LF and
TAB as \\xHH (so a CR LF line end reads \\x0D at the end of the line).

As a git text conversion (.gitattributes names the expected DOS outputs of the tests with diff=cp437), a
clone turns it on once with
    git config diff.cp437.textconv "python3 tools/cp437_text.py"
and `git diff` then shows a re-recorded transcript as text. Without that line git shows them as before.
"""
import sys


def shown(data):
    """The bytes `data` as text: code page 437, control bytes other than LF and TAB as \\xHH."""
    out = []
    for b in data:
        if b in (0x0A, 0x09) or 0x20 <= b < 0x7F:
            out.append(chr(b))
        elif b < 0x20 or b == 0x7F:
            out.append(f"\\x{b:02X}")
        else:
            out.append(bytes([b]).decode("cp437"))
    return "".join(out)


def main():
    if len(sys.argv) != 2:
        print("usage: cp437_text.py FILE", file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    sys.stdout.buffer.write(shown(data).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
