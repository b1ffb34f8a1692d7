#!/usr/bin/env python3
"""Runs the whole-run golden cases of PLUGLIST and DYEMETER in DOSBox with the stand-in drivers loaded
on the case's own machine file, and holds DOSBox's run against pcsim's (README.md beside this file).

For every case folder of the suites named (tests/golden/<suite>/<case>) that README.md does not list as
excluded, the same run is set up in DOSBox: drive C: as the case lays it out, the machine file's
environment and screen, the case's keys in the BIOS keyboard buffer, the parent shell's name, the
stand-ins loaded from standin_describe's description of the machine file. Compared, byte for byte:
  - the return code against expected.status,
  - the redirected standard output against expected.file (when the case redirects it),
  - the final screen (characters, attributes, rows, mode and cursor) against the final screen of a
    fresh pcsim run of the case with --screen-log.
The cases are spread over a few DOSBox runs in parallel; each run loads and removes the stand-ins
around every case, so that no case sees another's driver state.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(REPO, "tests", "golden"))
import run_case  # noqa: E402

DOSBOX_SECONDS_PER_CASE = 4
DOSBOX_SECONDS_AT_LEAST = 30
PCSIM_SECONDS = 30
EXCLUDED_CASE_SECONDS = 400       # an excluded case run with --also may wait out minutes of real time
DEFAULT_PARENT = "COMMAND"
DOS_VERSION = "5.00"          # what DOSBox 0.74 reports for AH=30h and AX=3306h
OUTPUT_FILE = "C:\\OUT.TXT"
# KEYS.COM's tail: letters and digits as they are, every other key as \xHH (DOSBox's shell would take
# blanks, ">" and "|" for itself).
PLAIN_KEY = re.compile(rb"[A-Za-z0-9]")
# CALLER's first line: "tail", the child's options, its own call-back address last (on a screen row
# blanks and the attributes follow).
# Keys that KEYS.COM and LAUNCH place with their scan codes, as pcsim's keyboard gives them.
SCAN_CODES = {0x1B: 0x01, 0x08: 0x0E, 0x09: 0x0F, 0x0D: 0x1C, 0x20: 0x39}
# Keys come in real time in DOSBox: a case whose last key comes later than this is not run there.
LATEST_TIMED_KEY_MS = 10000
CALLER_TAIL = re.compile(rb"^tail [^\t\r\n]* ([0-9A-F]{4}):([0-9A-F]{4}) *(?:[\t\r\n]|$)", re.M)

CONFIG = """[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
cycles=max
[speaker]
pcspeaker=false
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[autoexec]
@echo off
mount d "{tools}"
call D:\\{batch}
exit
"""

LOW_GLYPHS = [0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
              0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
              0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]


def glyph(byte):
    """A screen cell's character as pcsim's screen log writes it (code page 437, control bytes as graphics)."""
    if byte < 0x20:
        return chr(LOW_GLYPHS[byte])
    if byte == 0x7F:
        return "\u2302"
    return bytes([byte]).decode("cp437")


class unrepresentable(Exception):
    """A case needs something that DOSBox cannot be given."""


class case:
    """One golden case as both judges run it: `tools` is the guest's drive of the helpers and the
    case's own folder (Cnnn) of descriptions, run file and results."""

    def __init__(self, folder, index, dos_dir, machines_dir, dist_zip=None, tools="D:"):
        self.folder = folder
        self.name = os.path.basename(os.path.dirname(folder)) + "/" + os.path.basename(folder)
        self.index = index
        self.dos_dir = dos_dir
        self.machines_dir = machines_dir
        self.dist_zip = dist_zip
        self.tools = tools
        self.tag = f"C{index:03d}"
        with open(os.path.join(folder, "args"), "rb") as f:
            raw = f.read().decode("latin-1")
        lines = raw.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        self.machine = None
        self.drive = None            # None: the program's folder; "" an empty folder; else a host folder
        self.redirected = False
        self.keys = ""
        self.parent = None
        self.extra_env = []
        i = 0
        while i < len(lines) and lines[i].startswith("--"):
            option = lines[i]
            if i + 1 >= len(lines):
                raise unrepresentable(f"option {option} without a value")
            value = lines[i + 1]
            if option == "--machine":
                if value == "host" or value.startswith("host:"):
                    raise unrepresentable("pcsim's machine of the host's own devices (--machine host), which is "
                                          "no machine file to describe")
                self.machine = self.expand(value)
            elif option == "--drive-c":
                self.drive = "" if value == "@TMP@" else value if value == "@DIST@" else self.expand(value)
            elif option == "--stdout-file":
                if value != "@OUT@":
                    raise unrepresentable("--stdout-file other than @OUT@")
                self.redirected = True
            elif option == "--keys":
                self.keys = value
            elif option == "--parent":
                self.parent = parent_name_bytes(value)
            elif option == "--env":
                self.extra_env.append(value)
            elif option in ("--trace", "--screen-log"):
                pass
            else:
                raise unrepresentable(f"pcsim option {option}")
            i += 2
        if i >= len(lines):
            raise unrepresentable("no program")
        self.program = self.expand(lines[i])
        self.tail = "".join(" " + a for a in lines[i + 1:])
        self.read_machine()

    def expand(self, text):
        for key, value in run_case.case_places(self.folder, self.dos_dir, self.machines_dir).items():
            text = text.replace(key, value)
        return text

    def read_machine(self):
        m = {}
        if self.machine:
            with open(self.machine, "rb") as f:
                m = json.loads(f.read().decode("utf-8"))
        dos = m.get("dos") or {}
        video = m.get("video") or {}
        self.version = dos.get("version", DOS_VERSION)
        self.true_version = dos.get("true_version", DOS_VERSION)
        self.immediate_keys, self.timed_keys = split_key_script(self.keys)
        if self.parent is None:
            self.parent = dos.get("shell_name", DEFAULT_PARENT).encode("latin-1")
        if len(self.parent) > 8 or b"\0" in self.parent:
            raise unrepresentable(f"a parent named {self.parent!r}")
        # As pcsim does: an --env variable takes the place of the machine file's of the same name.
        env = list(dos.get("environment", []))
        for var in self.extra_env:
            name = var.split("=", 1)[0]
            same = [k for k, e in enumerate(env) if e.split("=", 1)[0] == name]
            for k in same:
                env[k] = var
            if not same:
                env.append(var)
        self.environment = env
        self.files = dos.get("files", [])
        self.mode = int(str(video.get("mode", 3)), 0)
        self.rows = int(str(video.get("rows", 25)), 0)
        self.attribute = int(str(video.get("attribute", 7)), 0)
        self.has_usb = m.get("usb_host") is not None
        self.has_printers = m.get("printer_driver") is not None
        # The drivers loaded before the program and removed after it, as (command, mark of its load):
        # the stand-ins, for the sections the machine file has. The package brings its own stand-ins
        # and descriptions of the default machine.
        home = "C:\\STANDINS" if self.drive == "@DIST@" else self.tools
        descriptions = "C:\\STANDINS" if self.drive == "@DIST@" else f"{self.tools}\\{self.tag}"
        self.drivers = [(f"{home}\\{program}.COM {descriptions}\\{description}", mark)
                        for program, description, mark, wanted in (("USBSTAND", "USBHOST.DSC", "LOADU", self.has_usb),
                                                                    ("LPTSTAND", "PRINTERS.DSC", "LOADP", self.has_printers))
                        if wanted]
        self.stand_ins = True

    def use_drivers(self, drivers):
        """Real drivers instead of the stand-ins: (command, mark of its load) each, loaded in order and
        never removed, so the judge gives the case a boot of its own."""
        self.drivers = list(drivers)
        self.stand_ins = False

    def program_folder(self):
        return os.path.dirname(self.program)

    def dos_program(self):
        return "C:\\" + os.path.basename(self.program).upper()

    def lay_out(self, drive_dir, case_dir, describe):
        """Drive C: in `drive_dir`; descriptions and the run file in `case_dir` (D:\\Cnnn)."""
        if self.drive is None:
            shutil.copytree(self.program_folder(), drive_dir)
        elif self.drive == "@DIST@":
            if self.dist_zip is None:
                raise unrepresentable("it unpacks the DOS package, and no --dist package is given")
            subprocess.run(["unzip", "-q", self.dist_zip, "-d", drive_dir], check=True)
        elif self.drive:
            shutil.copytree(self.drive, drive_dir)
        else:
            os.makedirs(drive_dir)
        for placed in self.files:
            target = os.path.join(drive_dir, *placed["path"].upper()[3:].split("\\"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if "content" in placed:
                with open(target, "wb") as f:
                    f.write(placed["content"].encode("utf-8"))   # pcsim places the text's UTF-8 bytes
            else:
                source = placed["source"]
                if source.startswith("@PROGRAM_DIR@/"):
                    source = os.path.join(self.program_folder(), source[len("@PROGRAM_DIR@/"):])
                elif not os.path.isabs(source):
                    source = os.path.join(os.path.dirname(self.machine), source)
                shutil.copyfile(source, target)
        shutil.copyfile(self.program, os.path.join(drive_dir, os.path.basename(self.program).upper()))
        os.makedirs(case_dir)
        # The package brings its own stand-ins and descriptions of the default machine: loaded as
        # its DOC\STANDINS.TXT tells a user.
        if self.machine and self.stand_ins and (self.has_usb or self.has_printers) and self.drive != "@DIST@":
            done = subprocess.run([describe, "--out", case_dir, "--program-dir", self.program_folder(), self.machine],
                                  capture_output=True)
            if done.returncode != 0:
                raise unrepresentable("standin_describe refused the machine file: " + done.stderr.decode("latin-1"))
        run = [t.encode("latin-1") for t in (self.dos_program(), self.tail, f"{self.tools}\\{self.tag}\\RC.TXT")]
        timed = "".join(f"{timer_ticks(ms)},{SCAN_CODES.get(key, 0)},{key};" for ms, key in self.timed_keys)
        run += [self.parent, timed.encode("latin-1")] + [e.encode("latin-1") for e in self.environment]
        with open(os.path.join(case_dir, "RUN"), "wb") as f:
            f.write(b"".join(text + b"\0" for text in run) + b"\0")

    def steps(self, output):
        """The case's programs in order, from the stand-ins' loads to their removal, as (command line,
        the file its standard output goes to or None, the mark that a return code other than 0 leaves
        as MARK.BAD in the case's folder or None); the program's redirected output goes to `output`."""
        d = f"{self.tools}\\{self.tag}"
        keys = "".join(chr(k) if PLAIN_KEY.fullmatch(bytes([k])) else f"\\x{k:02X}" for k in self.immediate_keys)
        steps = [(command, f"{d}\\{mark}.TXT", mark) for command, mark in self.drivers]
        steps.append((f"{self.tools}\\SCREEN.COM {self.mode} {self.rows} {self.attribute}", None, "SCREEN"))
        steps.append((f"{self.tools}\\KEYS.COM {keys}", None, "KEYS"))
        steps.append((f"{self.tools}\\LAUNCH.EXE {d}\\RUN", output if self.redirected else None, None))
        steps.append((f"{self.tools}\\SCRDUMP.COM {d}\\SCREEN.BIN", None, None))
        if self.stand_ins:
            steps += [(f"{command.split()[0]} /U", f"{d}\\{mark}U.TXT", f"{mark}U") for command, mark in reversed(self.drivers)]
        return steps

    def commands(self, output):
        """The steps as a shell's command lines: "> FILE" for an output file, an IF line for a mark."""
        lines = []
        for command, out, mark in self.steps(output):
            lines.append(command + (f" > {out}" if out else ""))
            if mark:
                lines.append(f"if errorlevel 1 echo refused > {self.tools}\\{self.tag}\\{mark}.BAD")
        return lines

    def autoexec(self, drive_dir):
        """The case in DOSBox: drive C: mounted on `drive_dir` and DOSBox's version set around it."""
        lines = [f'mount c "{drive_dir}"', "c:"]
        if self.version != DOS_VERSION:
            major, minor = self.version.split(".")
            lines.append(f"ver set {int(major)} {int(minor)}")
        lines += self.commands(OUTPUT_FILE)
        if self.version != DOS_VERSION:
            lines.append("ver set 5 0")
        lines += ["z:", "mount -u c"]
        return lines


def dosbox_cannot_run(c, real_time_allowed):
    """Raises unrepresentable when DOSBox cannot be given what the case needs."""
    # DOSBox's VER SET gives AH=30h the machine's version, and AX=3306h the same: only DYEMETER asks
    # AX=3306h (for the Windows NT refusal), so its cases must keep DOSBox's 5.00 there.
    if c.version != DOS_VERSION and os.path.basename(c.program).upper() == "DYEMETER.EXE":
        raise unrepresentable(f"DOS version {c.version} for DYEMETER, whose AX=3306h VER SET would change")
    if c.true_version != DOS_VERSION:
        raise unrepresentable(f"true DOS version {c.true_version}")
    if c.timed_keys and c.timed_keys[-1][0] > LATEST_TIMED_KEY_MS and not real_time_allowed:
        raise unrepresentable(f"a key at {c.timed_keys[-1][0]} ms of virtual time, which DOSBox would "
                              "wait for in real time")


def parent_name_bytes(name):
    """pcsim's --parent text as the block name's bytes: \\xHH and \\\\ are escapes; an empty name is
    eight zero bytes, which LAUNCH writes for an empty text."""
    out = bytearray()
    data = name.encode("latin-1")
    i = 0
    while i < len(data):
        if data[i:i + 2] == b"\\x":
            out.append(int(data[i + 2:i + 4], 16))
            i += 4
        elif data[i:i + 2] == b"\\\\":
            out.append(0x5C)
            i += 2
        else:
            out.append(data[i])
            i += 1
    return bytes(out)


def split_key_script(keys):
    """pcsim's key script: the keys there at once, and (ms, key) for each key behind a \\w<ms>;."""
    immediate, timed = [], []
    data = keys.encode("latin-1")
    escapes = {b"r": 0x0D, b"n": 0x0A, b"e": 0x1B, b"\\": 0x5C}
    at_ms = None
    i = 0
    while i < len(data):
        if data[i:i + 2] == b"\\w":
            end = data.index(b";", i)
            at_ms = int(data[i + 2:end])
            i = end + 1
            continue
        if data[i:i + 2] == b"\\x":
            value, i = int(data[i + 2:i + 4], 16), i + 4
        elif data[i:i + 1] == b"\\":
            value, i = escapes[data[i + 1:i + 2]], i + 2
        else:
            value, i = data[i], i + 1
        if at_ms is None:
            immediate.append(value)
        else:
            timed.append((at_ms, value))
    return immediate, timed


def timer_ticks(ms):
    """The first BIOS timer tick at or after `ms` (18.2 ticks a second, as pcsim's tick counter)."""
    return -(-ms * 1193182 // (65536 * 1000))


def read_exclusions(readme):
    """The README's table of excluded cases: {"suite/case": reason}."""
    excluded = {}
    with open(readme, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\|\s*`([a-z0-9_]+/[a-z0-9_]+)`\s*\|\s*(.+?)\s*\|\s*$", line)
            if m:
                excluded[m.group(1)] = m.group(2)
    return excluded


def screen_from_dump(data):
    """SCRDUMP's file as the final part of pcsim's screen log: the heading line, then one line per row."""
    if len(data) < 5:
        return None
    mode, rows, columns, row, column = data[:5]
    cells = data[5:]
    if len(cells) != rows * columns * 2:
        return None
    lines = [f"screen {rows} rows, mode {mode}, cursor {row},{column}"]
    for r in range(rows):
        cell = cells[r * columns * 2:(r + 1) * columns * 2]
        text = "".join(glyph(cell[2 * c]) for c in range(columns))
        attrs = "".join(f"{cell[2 * c + 1]:02X}" for c in range(columns))
        lines.append(text + "\t" + attrs)
    return "\n".join(lines) + "\n"


def final_screen(log):
    """The last screen of a pcsim screen log, from its heading line on."""
    text = log.decode("utf-8")
    at = text.rfind("\nscreen ")
    at = 0 if text.startswith("screen ") and at < 0 else at + 1
    return text[at:] if at >= 0 else None


def pcsim_run(options, c):
    """A fresh pcsim run of the case with its screen log: (exit status, final screen)."""
    run = run_case.case_run(c.folder, options.dos, options.machines, options.dist)
    try:
        args = run.args
        if "@SCREEN@" not in "\n".join(run.raw_args):
            args = ["--screen-log", run.places["@SCREEN@"]] + args
        done = subprocess.run([options.pcsim] + args, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=PCSIM_SECONDS)
        return done.returncode, final_screen(run_case.produced(run.places["@SCREEN@"]))
    finally:
        run.cleanup()


def mask_caller_address(data):
    """CALLER's first line names its call-back address, and PLUGLIST may echo it; its segment is where
    each DOS loaded CALLER. Every mention of that address gets the segment SSSS."""
    m = CALLER_TAIL.search(data)
    if not m:
        return data
    return data.replace(m.group(1) + b":" + m.group(2), b"SSSS:" + m.group(2))


def run_worker(work, worker, cases):
    """One DOSBox run through `cases`; gives a problem when it did not end by itself, else None."""
    commands = []
    for c in cases:
        commands += c.autoexec(os.path.join(work, c.tag.lower()))
    # DOSBox's autoexec section holds only a few thousand bytes: the commands go into a batch file.
    batch = f"RUN{worker}.BAT"
    with open(os.path.join(work, "d", batch), "wb") as f:
        f.write("".join(line + "\r\n" for line in ["@echo off"] + commands).encode("latin-1"))
    config = os.path.join(work, f"worker{worker}.conf")
    with open(config, "w", encoding="latin-1") as f:
        f.write(CONFIG.format(tools=os.path.join(work, "d"), batch=batch))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
    seconds = max(DOSBOX_SECONDS_AT_LEAST, sum(DOSBOX_SECONDS_PER_CASE + c.waits for c in cases))
    # DOSBox does not always end on SIGTERM: -k kills it a little later.
    done = subprocess.run(["timeout", "-k", "5", str(seconds), "dosbox", "-conf", config, "-exit"], env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode == 0:
        return None
    stuck = next((c.name for c in cases if produced(os.path.join(work, "d", c.tag, "RC.TXT")) is None), "none")
    return (f"DOSBox run {worker} did not end by itself within {seconds} s (status {done.returncode}); "
            f"the first of its cases without a return code: {stuck}")


def produced(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def driver_name(command):
    """The program's name in a driver's load command: USBSTAND for "D:\\USBSTAND.COM D:\\C001\\USBHOST.DSC"."""
    return command.split()[0].split("\\")[-1].split(".")[0]


def judge(c, case_dir, output_path, pcsim_result, judge_name="DOSBox"):
    """The differences between the other judge's run of the case and pcsim's: its files are in
    `case_dir` (the case's Cnnn) and, for a redirected run, at `output_path`."""
    problems = []
    marks = [(mark, f"{driver_name(command)} refused to load") for command, mark in c.drivers]
    marks += [(mark + "U", f"{driver_name(command)} /U failed") for command, mark in c.drivers]
    marks += [("SCREEN", "SCREEN could not set up the screen"), ("KEYS", "KEYS could not place the keys")]
    for mark, what in marks:
        # The shell creates the file of an IF line's redirection even when the condition is false.
        bad = os.path.join(case_dir, mark + ".BAD")
        if produced(bad):
            # What it wrote to standard output, else what the mark says (a driver may tell on standard error).
            message = (produced(os.path.join(case_dir, mark + ".TXT")) or b"").strip() or produced(bad).strip()
            problems.append(f"{what}: {message.decode('cp437')}")
    expected_status = int(run_case.read_bytes(os.path.join(c.folder, "expected.status")))
    code = produced(os.path.join(case_dir, "RC.TXT"))
    if code is None:
        problems.append(f"{judge_name} gave no return code (the program did not run to its end)")
    elif int(code) != expected_status:
        problems.append(f"return code: {judge_name} {int(code)}, pcsim {expected_status}")
    if c.redirected:
        want = run_case.read_bytes(os.path.join(c.folder, "expected.file"))
        got = produced(output_path)
        if got is None:
            problems.append(f"{judge_name} wrote no redirected output")
        else:
            want, got = mask_caller_address(want), mask_caller_address(got)
            if want != got:
                problems.append(run_case.readable_diff("redirected output (pcsim)", want, got, utf8=False)
                                .replace("actual redirected output (pcsim)", f"{judge_name} redirected output"))
    status, pcsim_screen = pcsim_result
    if status != expected_status:
        problems.append(f"pcsim's fresh run ended with {status}, its expected status is {expected_status}")
    dump = produced(os.path.join(case_dir, "SCREEN.BIN"))
    their_screen = screen_from_dump(dump) if dump is not None else None
    if their_screen is None:
        problems.append(f"{judge_name} left no screen dump")
    elif mask_caller_address((pcsim_screen or "").encode()) != mask_caller_address(their_screen.encode()):
        diff = run_case.readable_diff("final screen (pcsim)", (pcsim_screen or "").encode(), their_screen.encode(),
                                      utf8=True)
        problems.append(diff.replace("actual final screen (pcsim)", f"{judge_name} final screen"))
    return problems


HELPERS = ("KEYS.COM", "SCREEN.COM", "SCRDUMP.COM", "LAUNCH.EXE", "USBSTAND.COM", "LPTSTAND.COM")


def add_arguments(parser, judge_name, waits):
    """The command line both judges' runners take; `waits` tells what --also costs on this judge."""
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--describe", required=True, help="build/bin/standin_describe")
    parser.add_argument("--dos", required=True, help="folder of the built DOS programs")
    parser.add_argument("--machines", required=True)
    parser.add_argument("--golden", default=os.path.join(REPO, "tests", "golden"))
    parser.add_argument("--dist", help="the DOS package that the suite dist unpacks as drive C:")
    parser.add_argument("--jobs", type=int, default=4, help=f"{judge_name} runs in parallel")
    parser.add_argument("--keep", action="store_true", help="keep the work folder and name it")
    parser.add_argument("--only", help="a regular expression: run only the cases whose names match")
    parser.add_argument("--also", help="a regular expression: run the excluded cases whose names match as well "
                                       f"(by hand: {waits})")
    parser.add_argument("suites", nargs="+", help="pluglist, dyemeter, dist")


def chosen_cases(options, readme, judge_name, tools, work, tools_dir, cannot_run):
    """The cases of the suites named, set up: each case's drive C: in work/cnnn and its own folder in
    tools_dir/Cnnn. `cannot_run(case, also)` raises unrepresentable for what this judge cannot be
    given. Gives (cases, excluded, failures): a case the judge cannot run and the README does not
    exclude fails, and so does an exclusion of no case."""
    options.dos = os.path.abspath(options.dos)
    options.machines = os.path.abspath(options.machines)
    excluded = read_exclusions(readme)
    folders = [os.path.join(options.golden, s, n) for s in options.suites
               for n in sorted(os.listdir(os.path.join(options.golden, s)))
               if os.path.exists(os.path.join(options.golden, s, n, "args"))]
    names = {os.path.basename(os.path.dirname(f)) + "/" + os.path.basename(f) for f in folders}
    failures = [f"README.md excludes {name}, which is no case" for name in excluded
                if name.split("/")[0] in options.suites and name not in names]
    os.makedirs(tools_dir, exist_ok=True)
    for helper in HELPERS:
        shutil.copyfile(os.path.join(options.dos, helper), os.path.join(tools_dir, helper))
    cases = []
    for folder in folders:
        name = os.path.basename(os.path.dirname(folder)) + "/" + os.path.basename(folder)
        also = name in excluded
        if also and not (options.also and re.search(options.also, name)):
            continue
        if options.only and not re.search(options.only, name):
            continue
        try:
            c = case(folder, len(cases), options.dos, options.machines, options.dist, tools)
            cannot_run(c, also)
            c.also = also
            c.lay_out(os.path.join(work, c.tag.lower()), os.path.join(tools_dir, c.tag), options.describe)
        except unrepresentable as e:
            failures.append(f"{name}: {judge_name} cannot run it ({e}); list it in README.md's exclusions")
            continue
        cases.append(c)
    return cases, [n for n in excluded if n.split("/")[0] in options.suites], failures


def verdicts(options, work, cases, excluded, results, failures, judge_name, files_of, runs, start):
    """Holds the judge's runs against pcsim's `results`, prints the summary (`runs` tells how the judge
    ran them) and every failure, and gives the exit status. `files_of(case)` gives the case's result
    folder and the path of its redirected output."""
    passed = 0
    for c in cases:
        problems = judge(c, *files_of(c), results[c.tag], judge_name)
        if problems:
            failures.append(f"=== {c.name}: {judge_name} and pcsim disagree\n" + "\n".join(problems))
        else:
            passed += 1
    print(f"{passed} of {len(cases)} cases give the same with {judge_name} and pcsim "
          f"({len(excluded)} excluded in README.md), {runs}, {time.monotonic() - start:.1f} s")
    for failure in failures:
        print(failure)
    if options.keep:
        print(f"work folder: {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_arguments(parser, "DOSBox", "a 60-second wait takes a real minute in DOSBox")
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dosbox_standins_")
    tools = os.path.join(work, "d")

    def cannot_run(c, also):
        dosbox_cannot_run(c, real_time_allowed=also)
        c.waits = EXCLUDED_CASE_SECONDS if also else 0

    cases, excluded, failures = chosen_cases(options, os.path.join(HERE, "README.md"), "DOSBox", "D:", work, tools,
                                             cannot_run)

    start = time.monotonic()
    jobs = max(1, min(options.jobs, len(cases)))
    chunks = [cases[k::jobs] for k in range(jobs)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs + 4) as pool:
        pcsim_runs = {c.tag: pool.submit(pcsim_run, options, c) for c in cases}
        dosbox_runs = [pool.submit(run_worker, work, k, chunk) for k, chunk in enumerate(chunks) if chunk]
        failures += [problem for problem in (run.result() for run in dosbox_runs) if problem]
        results = {tag: future.result() for tag, future in pcsim_runs.items()}

    return verdicts(options, work, cases, excluded, results, failures, "DOSBox",
                    lambda c: (os.path.join(tools, c.tag), os.path.join(work, c.tag.lower(), "OUT.TXT")),
                    f"{len(chunks)} DOSBox runs", start)


if __name__ == "__main__":
    sys.exit(main())
