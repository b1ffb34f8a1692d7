#!/usr/bin/env python3
"""Runs one virtual-PC test case (a folder) in build/bin/pcsim and compares what a user would see.

A case folder holds:
  args              pcsim's command line, one argument per line (placeholders below)
  drive             optional: files laid out on drive C: (@TMP@), one "DOS\\PATH SOURCE" per line
  expected.stdout   pcsim's standard output (the bytes that reached the console)
  expected.file     the --stdout-file content (@OUT@)
  expected.stderr   standard error, exactly
  stderr.regex      a regular expression that standard error must match (search)
  expected.status   the exit status and LF
  expected.trace    the --trace lines that match the regular expression in trace.filter
  expected.screen   the --screen-log content (@SCREEN@)
  dosbox            optional: the case also runs under DOSBox (tests/dosbox); see there
Each expected file that exists is compared. Placeholders: @DOS@ (the built DOS programs), @CASE@,
@MACHINES@, @TMP@ (a fresh folder, drive C: when the case maps it), @OUT@, @TRACE@ and @SCREEN@
(fresh file names).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 20


def read_lines(path):
    with open(path, encoding="latin-1") as f:
        return f.read().split("\n")[:-1] if os.path.getsize(path) else []


def cp437(data):
    return data.decode("cp437")


class case_run:
    """A case's temporary folder and its placeholders."""

    def __init__(self, case, dos_dir, machines_dir):
        self.case = os.path.abspath(case)
        self.tmp = tempfile.mkdtemp(prefix="dos_case_")
        self.drive = os.path.join(self.tmp, "c")
        os.mkdir(self.drive)
        self.places = {
            "@DOS@": os.path.abspath(dos_dir),
            "@CASE@": self.case,
            "@MACHINES@": os.path.abspath(machines_dir),
            "@TMP@": self.drive,
            "@OUT@": os.path.join(self.tmp, "stdout.out"),
            "@TRACE@": os.path.join(self.tmp, "trace.out"),
            "@SCREEN@": os.path.join(self.tmp, "screen.out"),
        }

    def expand(self, text):
        for key, value in self.places.items():
            text = text.replace(key, value)
        return text

    def file(self, name):
        path = os.path.join(self.case, name)
        return path if os.path.exists(path) else None

    def lay_out_drive(self, drive_dir):
        """Copies the case's drive files into drive_dir (DOS paths, upper case)."""
        path = self.file("drive")
        if not path:
            return
        for line in read_lines(path):
            if not line.strip():
                continue
            dos_path, source = line.split(" ", 1)
            target = os.path.join(drive_dir, *dos_path.split("\\"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(self.expand(source), target)

    def cleanup(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


def run_pcsim(pcsim, run):
    run.lay_out_drive(run.drive)
    args = [run.expand(a) for a in read_lines(run.file("args"))]
    try:
        done = subprocess.run([pcsim] + args, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        return None
    return done


def compare(label, expected, actual, problems):
    if expected == actual:
        return
    problems.append(f"--- {label} differs\n--- expected:\n{cp437(expected)}\n--- actual:\n{cp437(actual)}\n"
                    f"--- expected bytes: {expected!r}\n--- actual bytes:   {actual!r}")


def check(run, done):
    """The list of differences between a finished pcsim run and the case's expected files."""
    problems = []
    if done is None:
        return [f"pcsim did not end within {TIMEOUT_SECONDS} s"]

    def expected(name):
        path = run.file(name)
        if not path:
            return None
        with open(path, "rb") as f:
            return f.read()

    def produced(path):
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as f:
            return f.read()

    if (want := expected("expected.stdout")) is not None:
        compare("standard output", want, done.stdout, problems)
    if (want := expected("expected.stderr")) is not None:
        compare("standard error", want, done.stderr, problems)
    if (pattern := expected("stderr.regex")) is not None:
        if not re.search(pattern.decode().strip(), done.stderr.decode("latin-1")):
            problems.append(f"--- standard error does not match /{pattern.decode().strip()}/:\n"
                            f"{cp437(done.stderr)}")
    if (want := expected("expected.status")) is not None:
        compare("exit status", want, f"{done.returncode}\n".encode(), problems)
    if (want := expected("expected.file")) is not None:
        compare("--stdout-file content", want, produced(run.places["@OUT@"]), problems)
    if (want := expected("expected.trace")) is not None:
        lines = produced(run.places["@TRACE@"]).decode("latin-1").split("\n")
        if (pattern := expected("trace.filter")) is not None:
            wanted = re.compile(pattern.decode().strip())
            lines = [line for line in lines if wanted.search(line)]
        compare("trace", want, ("\n".join(lines).rstrip("\n") + "\n").encode("latin-1"), problems)
    if (want := expected("expected.screen")) is not None:
        compare("screen log", want, produced(run.places["@SCREEN@"]), problems)
    if problems and done.stderr and expected("expected.stderr") is None:
        problems.append("--- pcsim's standard error:\n" + cp437(done.stderr))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True, help="folder of the built DOS programs")
    parser.add_argument("--machines", required=True)
    parser.add_argument("case")
    options = parser.parse_args()
    if not os.access(options.pcsim, os.X_OK):
        print(f"{options.pcsim}: the virtual PC is not built", file=sys.stderr)
        return 1
    run = case_run(options.case, options.dos, options.machines)
    try:
        problems = check(run, run_pcsim(options.pcsim, run))
    finally:
        run.cleanup()
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
