#!/usr/bin/env python3
"""Runs one golden case (a folder tests/golden/<suite>/<case>/) in pcsim and compares what a user would see.

The case folder holds:
  args              pcsim's command line, one argument per line, without the leading "pcsim"
  expected.stdout   pcsim's standard output (the bytes that reached the DOS console)
  expected.stderr   pcsim's standard error
  expected.status   the exit status, a decimal number and LF
  expected.file     the content of the --stdout-file given as @OUT@
  expected.trace    the --trace output, or the lines of it that match the regular expression in trace.filter
  expected.screen   the --screen-log output
Every expected file that exists is compared byte for byte. Placeholders in args: @DOS@ (the built DOS programs),
@CASE@ (the case folder), @MACHINES@ (the repository's machines/ folder), @OUT@ (a fresh file name), @TMP@ (a fresh
folder), @TRACE@ and @SCREEN@ (fresh file names; when expected.trace or expected.screen exists and args do not
name the file, the runner adds --trace or --screen-log itself), @DIST@ (a fresh folder into which the DOS package
given by --dist ZIP is unpacked, with Debian's unzip; the suite dist uses it as drive C:).

--record writes expected.stdout, expected.stderr and expected.status from a run, expected.file when args use @OUT@,
and expected.trace / expected.screen when they exist already. Every recorded byte must be read and checked against
what the program is meant to show before it is committed.
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 30


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def shown(data):
    """Bytes as a person sees them: code page 437 as UTF-8, control bytes other than LF and TAB as \\xHH."""
    out = []
    for b in data:
        if b in (0x0A, 0x09) or 0x20 <= b < 0x7F:
            out.append(chr(b))
        elif b < 0x20 or b == 0x7F:
            out.append(f"\\x{b:02X}")
        else:
            out.append(bytes([b]).decode("cp437"))
    return "".join(out)


def readable_diff(label, expected, actual, utf8):
    """A unified diff of two byte strings, line by line, with each line's end made visible."""
    def lines(data):
        text = data.decode("utf-8", "replace") if utf8 else shown(data)
        return [line + "\u23ce" for line in text.split("\n")]
    diff = difflib.unified_diff(lines(expected), lines(actual), "expected " + label, "actual " + label, lineterm="")
    return "\n".join(diff)


class case_run:
    """One run of a case: its temporary folder, its placeholders and the command line."""

    def __init__(self, case, dos_dir, machines_dir, dist_zip=None):
        self.case = os.path.abspath(case)
        self.tmp = tempfile.mkdtemp(prefix="golden_")
        self.places = {
            "@DOS@": os.path.abspath(dos_dir),
            "@CASE@": self.case,
            "@MACHINES@": os.path.abspath(machines_dir),
            "@OUT@": os.path.join(self.tmp, "stdout.out"),
            "@TMP@": os.path.join(self.tmp, "tmp"),
            "@TRACE@": os.path.join(self.tmp, "trace.out"),
            "@SCREEN@": os.path.join(self.tmp, "screen.out"),
            "@DIST@": os.path.join(self.tmp, "dist"),
        }
        os.mkdir(self.places["@TMP@"])
        with open(os.path.join(self.case, "args"), "rb") as f:
            raw = f.read().decode("latin-1")
        if "@DIST@" in raw:
            if dist_zip is None:
                raise SystemExit(f"{case}: args use @DIST@, and no --dist package is given")
            subprocess.run(["unzip", "-q", dist_zip, "-d", self.places["@DIST@"]], check=True)
        self.raw_args = raw.split("\n")[:-1] if raw.endswith("\n") else raw.split("\n")
        self.args = [self.expand(a) for a in self.raw_args]
        if self.exists("expected.trace") and "@TRACE@" not in raw:
            self.args = ["--trace", self.places["@TRACE@"]] + self.args
        if self.exists("expected.screen") and "@SCREEN@" not in raw:
            self.args = ["--screen-log", self.places["@SCREEN@"]] + self.args

    def expand(self, text):
        for key, value in self.places.items():
            text = text.replace(key, value)
        return text

    def exists(self, name):
        return os.path.exists(os.path.join(self.case, name))

    def expected(self, name):
        return read_bytes(os.path.join(self.case, name)) if self.exists(name) else None

    def cleanup(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


def produced(path):
    return read_bytes(path) if os.path.exists(path) else b""


def filtered_trace(run, trace):
    pattern = run.expected("trace.filter")
    if pattern is None:
        return trace
    wanted = re.compile(pattern.decode("utf-8").strip())
    lines = [line for line in trace.decode("latin-1").split("\n") if line and wanted.search(line)]
    return "".join(line + "\n" for line in lines).encode("latin-1")


def outcomes(run, done):
    """What the run produced, by expected-file name."""
    got = {
        "expected.stdout": done.stdout,
        "expected.stderr": done.stderr,
        "expected.status": f"{done.returncode}\n".encode(),
        "expected.file": produced(run.places["@OUT@"]),
        "expected.trace": filtered_trace(run, produced(run.places["@TRACE@"])),
        "expected.screen": produced(run.places["@SCREEN@"]),
    }
    return got


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True, help="folder of the built DOS programs")
    parser.add_argument("--machines", required=True, help="the repository's machines/ folder")
    parser.add_argument("--dist", help="the DOS package that @DIST@ unpacks")
    parser.add_argument("--record", action="store_true", help="write the expected files from this run")
    parser.add_argument("case")
    options = parser.parse_args()
    if not os.access(options.pcsim, os.X_OK):
        print(f"{options.pcsim}: the virtual PC is not built", file=sys.stderr)
        return 1
    run = case_run(options.case, options.dos, options.machines, options.dist)
    try:
        try:
            done = subprocess.run([options.pcsim] + run.args, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            print(f"pcsim did not end within {TIMEOUT_SECONDS} s: {' '.join(run.args)}")
            return 1
        got = outcomes(run, done)
        if options.record:
            names = ["expected.stdout", "expected.stderr", "expected.status"]
            if any("@OUT@" in a for a in run.raw_args):
                names.append("expected.file")
            names += [n for n in ("expected.trace", "expected.screen") if run.exists(n)]
            for name in names:
                with open(os.path.join(run.case, name), "wb") as f:
                    f.write(got[name])
                print(f"recorded {name}: read it against what the program must show before committing")
            return 0
        problems = []
        for name, actual in got.items():
            want = run.expected(name)
            if want is None or want == actual:
                continue
            label = name[len("expected."):]
            problems.append(readable_diff(label, want, actual, utf8=name == "expected.screen"))
        if problems:
            print("pcsim " + " ".join(run.args))
            for p in problems:
                print(p)
            if run.expected("expected.stderr") is None and done.stderr:
                print("--- pcsim's standard error:\n" + shown(done.stderr))
            return 1
        return 0
    finally:
        run.cleanup()


if __name__ == "__main__":
    sys.exit(main())
