#!/usr/bin/env python3
"""Runs a program with pcsim --png and --screen-log and checks the picture against the final text screen.

  check_png_option.py --pcsim build/bin/pcsim --dos build/dos --machines machines

DYEMETER LPT1 on the default machine leaves six gauges in six colours on the screen. The PNG must be 720 x 400
(80 cells of 9 dots, 25 rows of 16), and every cell must be drawn only in the VGA palette colours of its own
attribute in the screen log: a blank all background, a full block (DBh) all foreground, any other glyph in both
(a cell of another position or colour would show as a stray colour). The cursor's cell carries the underline on
dot rows 13 and 14 in its foreground colour. A failing write (a folder that does not exist) ends with status 125.
Reads the PNG with the standard library's zlib, undoing all five row filters.
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

CELL_WIDTH = 9
CELL_HEIGHT = 16
COLUMNS = 80
VGA = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
       (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
       (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
       (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
FULL_BLOCK = "\u2588"
CURSOR_DOT_ROWS = (13, 14)
GAUGE_COLOURS = {3, 5, 7, 14}  # cyan, magenta, light grey and yellow inks on LPT1


def read_png(path):
    """(width, height, rows of RGB tuples) of an 8-bit palette PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("no PNG signature")
    at, chunks, idat = 8, {}, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]:
            raise AssertionError(f"bad CRC in chunk {kind}")
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        at += 12 + length
    width, height, depth, colour_type = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    if (depth, colour_type) != (8, 3):
        raise AssertionError(f"bit depth {depth}, colour type {colour_type}: not an 8-bit palette picture")
    palette = [tuple(chunks[b"PLTE"][i:i + 3]) for i in range(0, len(chunks[b"PLTE"]), 3)]
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, line = line[0], bytearray(line[1:])
        for x in range(width):
            left = line[x - 1] if x else 0
            up = previous[x]
            corner = previous[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append([palette[i] for i in line])
        previous = line
    return width, height, rows


def read_screen(path):
    """(rows of (character, attribute) cells, cursor row, cursor column) of the final screen in a screen log."""
    lines = open(path, encoding="utf-8").read().split("\n")
    at = next(i for i, line in enumerate(lines) if line.startswith("screen "))
    count = int(lines[at].split()[1])
    cursor = lines[at].split("cursor ")[1].split(",")
    cells = []
    for line in lines[at + 1:at + 1 + count]:
        text, attributes = line.split("\t")
        cells.append([(text[c], int(attributes[2 * c:2 * c + 2], 16)) for c in range(COLUMNS)])
    return cells, int(cursor[0]), int(cursor[1])


def cell_problems(picture, cells, cursor):
    problems = []
    for r, row in enumerate(cells):
        for c, (ch, attribute) in enumerate(row):
            fg, bg = VGA[attribute & 0x0F], VGA[(attribute >> 4) & 0x07]
            dots = [[picture[r * CELL_HEIGHT + y][c * CELL_WIDTH + x] for x in range(CELL_WIDTH)]
                    for y in range(CELL_HEIGHT)]
            colours = {d for line in dots for d in line}
            where = f"cell {r},{c} ({ch!r}, attribute {attribute:02X})"
            if not colours <= {fg, bg}:
                problems.append(f"{where}: colours {sorted(colours)}, expected only {fg} and {bg}")
            elif (r, c) == cursor:
                if any(d != fg for y in CURSOR_DOT_ROWS for d in dots[y][:8]):
                    problems.append(f"{where}: no cursor underline on dot rows 13 and 14")
            elif ch == " " and colours != {bg}:
                problems.append(f"{where}: a blank with foreground dots")
            elif ch == FULL_BLOCK and colours != {fg}:
                problems.append(f"{where}: a full block with background dots")
            elif ch not in (" ", FULL_BLOCK) and fg != bg and colours != {fg, bg}:
                problems.append(f"{where}: a glyph drawn in one colour only")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True)
    parser.add_argument("--machines", required=True)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="png_option_") as tmp:
        png, log = os.path.join(tmp, "screen.png"), os.path.join(tmp, "screen.log")
        run = [options.pcsim, "--machine", os.path.join(options.machines, "default.json"), "--png", png,
               "--screen-log", log, os.path.join(options.dos, "DYEMETER.EXE"), "LPT1"]
        done = subprocess.run(run, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        if done.returncode != 0:
            print(f"{' '.join(run)}: status {done.returncode}: {done.stderr.decode(errors='replace')}")
            return 1
        width, height, picture = read_png(png)
        cells, cursor_row, cursor_column = read_screen(log)
        problems = []
        if (width, height) != (COLUMNS * CELL_WIDTH, len(cells) * CELL_HEIGHT):
            problems.append(f"picture {width} x {height}, expected {COLUMNS * CELL_WIDTH} x {len(cells) * CELL_HEIGHT}")
        else:
            problems += cell_problems(picture, cells, (cursor_row, cursor_column))
        used = {attribute & 0x0F for row in cells for _, attribute in row}
        if not GAUGE_COLOURS <= used:
            problems.append(f"the screen shows only the colours {sorted(used)}: not the gauges")
        bad = subprocess.run(run[:4] + [os.path.join(tmp, "no_such_folder", "x.png")] + run[5:],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        if bad.returncode != 125 or not bad.stderr.startswith(b"pcsim: "):
            problems.append(f"a PNG that cannot be written gave status {bad.returncode}, {bad.stderr!r}")
    for p in problems[:20]:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
