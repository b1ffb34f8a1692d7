#!/usr/bin/env python3
"""Runs one whole-program case (a folder) in pcsim and compares what a user would see.

Every case folder runs the same way: the golden cases (tests/golden/<suite>/<case>/) and the virtual PC's
own cases (tests/pcsim/cases/, tests/pcsim/drivers/cases/). A case folder holds:
  args              pcsim's command line, one argument per line, without the leading "pcsim"
  drive             optional, as a file: files laid out in @TMP@ before the run, one "DOS\\PATH SOURCE" per line
                    (SOURCE may use the placeholders); a folder of that name is only what args make of it
  expected.stdout   pcsim's standard output (the bytes that reached the DOS console)
  expected.stderr   pcsim's standard error
  stderr.regex      instead of expected.stderr: a regular expression that standard error must match (search)
  expected.status   the exit status, a decimal number and LF
  expected.file     the content of the --stdout-file given as @OUT@
  expected.trace    the --trace output, or the lines of it that match the regular expression in trace.filter
  expected.screen   the --screen-log output (UTF-8 text)
  dosbox            optional: the case also runs under DOSBox (tests/dosbox/second_opinion.py)
A case must hold expected.status and at least one expected output (expected.stdout, expected.stderr,
stderr.regex, expected.file, expected.trace or expected.screen): one without is refused, not passed.
Every expected file that exists is compared byte for byte; a difference is shown as a unified diff with code
page 437 as UTF-8 (the screen log as the UTF-8 it is) and every line's end made visible. Placeholders in args:
@DOS@ (the built DOS programs), @CASE@ (the case folder), @MACHINES@ (the repository's machines/ folder),
@SHARED_MACHINES@ (tests/golden/machines/, the machine files that many cases share instead of a copy each), @OUT@
(a fresh file name), @TMP@ (a fresh folder), @TRACE@ and @SCREEN@ (fresh file names; when expected.trace or
expected.screen exists and args do not name the file, the runner adds --trace or --screen-log itself), @DIST@
(a fresh folder into which the DOS package given by --dist ZIP is unpacked, with Debian's unzip; the suite
dist uses it as drive C:).

A failing case keeps its work folder and prints the pcsim command that re-runs it as it ran.

--record writes expected.stdout, expected.status, expected.stderr (unless stderr.regex stands in for it) from a
run, expected.file when args use @OUT@, and expected.trace / expected.screen when they exist already. Every
recorded byte must be read and checked against what the program is meant to show before it is committed.
"""
import argparse
import difflib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from cp437_text import shown  # noqa: E402

TIMEOUT_SECONDS = 30
# Machine files that many cases name instead of carrying a copy each.
SHARED_MACHINES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "machines")
# What a case compares besides its status; it must hold at least one of them.
OUTPUTS = ("expected.stdout", "expected.stderr", "stderr.regex", "expected.file", "expected.trace", "expected.screen")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def lines_of(data):
    """The lines of a text file's bytes, without their LF."""
    text = data.decode("latin-1")
    return text.split("\n")[:-1] if text.endswith("\n") else text.split("\n")


def readable_diff(label, expected, actual, utf8=False):
    """A unified diff of two byte strings, line by line, with each line's end made visible."""
    def lines(data):
        text = data.decode("utf-8", "replace") if utf8 else shown(data)
        return [line + "\u23ce" for line in text.split("\n")]
    diff = difflib.unified_diff(lines(expected), lines(actual), "expected " + label, "actual " + label, lineterm="")
    return "\n".join(diff)


def case_places(case, dos_dir, machines_dir):
    """The placeholders that name folders of the checkout and the build, the same for every run of a case."""
    return {
        "@DOS@": os.path.abspath(dos_dir),
        "@CASE@": os.path.abspath(case),
        "@MACHINES@": os.path.abspath(machines_dir),
        "@SHARED_MACHINES@": SHARED_MACHINES,
    }


class case_run:
    """One run of a case: its work folder, its placeholders and the command line."""

    def __init__(self, case, dos_dir, machines_dir, dist_zip=None):
        self.case = os.path.abspath(case)
        self.tmp = tempfile.mkdtemp(prefix="case_")
        self.places = {
            **case_places(case, dos_dir, machines_dir),
            "@OUT@": os.path.join(self.tmp, "stdout.out"),
            "@TMP@": os.path.join(self.tmp, "tmp"),
            "@TRACE@": os.path.join(self.tmp, "trace.out"),
            "@SCREEN@": os.path.join(self.tmp, "screen.out"),
            "@DIST@": os.path.join(self.tmp, "dist"),
        }
        os.mkdir(self.places["@TMP@"])
        raw = read_bytes(os.path.join(self.case, "args")).decode("latin-1")
        if "@DIST@" in raw:
            if dist_zip is None:
                raise SystemExit(f"{case}: args use @DIST@, and no --dist package is given")
            subprocess.run(["unzip", "-q", dist_zip, "-d", self.places["@DIST@"]], check=True)
        self.raw_args = lines_of(raw.encode("latin-1"))
        # The transcripts hold the console's bytes as the program wrote them, not the screen as text.
        self.args = ["--console-bytes"] + [self.expand(a) for a in self.raw_args]
        if self.exists("expected.trace") and "@TRACE@" not in raw:
            self.args = ["--trace", self.places["@TRACE@"]] + self.args
        if self.exists("expected.screen") and "@SCREEN@" not in raw:
            self.args = ["--screen-log", self.places["@SCREEN@"]] + self.args
        self.lay_out_drive(self.places["@TMP@"])

    def expand(self, text):
        for key, value in self.places.items():
            text = text.replace(key, value)
        return text

    def exists(self, name):
        return os.path.exists(os.path.join(self.case, name))

    def file(self, name):
        """The path of the case's file `name`, or None."""
        return os.path.join(self.case, name) if self.exists(name) else None

    def expected(self, name):
        return read_bytes(os.path.join(self.case, name)) if self.exists(name) else None

    def unchecked(self):
        """Why the case would check nothing, or None: it needs its status and at least one output."""
        missing = []
        if not self.exists("expected.status"):
            missing.append("expected.status")
        if not any(self.exists(name) for name in OUTPUTS):
            missing.append("expected output (" + ", ".join(OUTPUTS) + ")")
        return f"the case holds no {' and no '.join(missing)}" if missing else None

    def lay_out_drive(self, folder):
        """Copies the files that a `drive` file lists into `folder` (DOS paths, upper case)."""
        listing = self.file("drive")
        if listing is None or not os.path.isfile(listing):
            return
        for line in lines_of(read_bytes(listing)):
            if not line.strip():
                continue
            dos_path, source = line.split(" ", 1)
            target = os.path.join(folder, *dos_path.split("\\"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(self.expand(source), target)

    def run(self, pcsim):
        """pcsim's finished run (stdin empty, outputs captured), or None when it did not end in time."""
        try:
            return subprocess.run([pcsim] + self.args, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            return None

    def rerun_command(self, pcsim):
        """A shell command that runs pcsim as the runner did: no input, and standard output not a terminal."""
        return shlex.join([pcsim] + self.args) + " </dev/null | cat"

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
    return {
        "expected.stdout": done.stdout,
        "expected.stderr": done.stderr,
        "expected.status": f"{done.returncode}\n".encode(),
        "expected.file": produced(run.places["@OUT@"]),
        "expected.trace": filtered_trace(run, produced(run.places["@TRACE@"])),
        "expected.screen": produced(run.places["@SCREEN@"]),
    }


def differences(run, done):
    """A readable text for each way the run differs from the case's expected files."""
    problems = []
    for name, actual in outcomes(run, done).items():
        want = run.expected(name)
        if want is None or want == actual:
            continue
        problems.append(readable_diff(name[len("expected."):], want, actual, utf8=name == "expected.screen"))
    if (pattern := run.expected("stderr.regex")) is not None:
        pattern = pattern.decode("utf-8").strip()
        if not re.search(pattern, done.stderr.decode("latin-1")):
            problems.append(f"--- standard error does not match /{pattern}/:\n{shown(done.stderr)}")
    if problems and run.expected("expected.stderr") is None and done.stderr:
        problems.append("--- pcsim's standard error:\n" + shown(done.stderr))
    return problems


def record(run, done):
    names = ["expected.stdout", "expected.status"]
    if not run.exists("stderr.regex"):
        names.append("expected.stderr")
    if any("@OUT@" in a for a in run.raw_args):
        names.append("expected.file")
    names += [n for n in ("expected.trace", "expected.screen") if run.exists(n)]
    got = outcomes(run, done)
    for name in names:
        with open(os.path.join(run.case, name), "wb") as f:
            f.write(got[name])
        print(f"recorded {name}: read it against what the program must show before committing")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True, help="folder of the built DOS programs")
    parser.add_argument("--machines", required=True, help="the repository's machines/ folder")
    parser.add_argument("--dist", help="the DOS package that @DIST@ unpacks")
    parser.add_argument("--record", action="store_true", help="write the expected files from this run")
    parser.add_argument("case")
    options = parser.parse_args()
    pcsim = os.path.abspath(options.pcsim)
    if not os.access(pcsim, os.X_OK):
        print(f"{pcsim}: the virtual PC is not built", file=sys.stderr)
        return 1
    run = case_run(options.case, options.dos, options.machines, options.dist)
    if not options.record and (refused := run.unchecked()) is not None:
        run.cleanup()
        print(f"{options.case}: {refused}")
        return 1
    done = run.run(pcsim)
    if done is None:
        problems = [f"pcsim did not end within {TIMEOUT_SECONDS} s"]
    elif options.record:
        record(run, done)
        run.cleanup()
        return 0
    else:
        problems = differences(run, done)
    if not problems:
        run.cleanup()
        return 0
    for p in problems:
        print(p)
    print(f"--- the work folder stays: {run.tmp}")
    print(f"--- re-run: {run.rerun_command(pcsim)}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
