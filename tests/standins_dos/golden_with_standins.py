#!/usr/bin/env python3
"""The whole-run golden cases of PLUGLIST and DYEMETER in pcsim with the stand-in drivers.

Each case of tests/golden/pluglist and tests/golden/dyemeter whose machine file has a driver
section runs as its args say, but on the machine without its driver sections, under RUNSEQ.EXE
named after the parent shell (COMMAND unless --parent names another): RUNSEQ loads USBSTAND and
LPTSTAND from the machine's descriptions, then runs the case's program with its arguments. The
program's standard output (or its --stdout-file), standard error and return code must be the
case's expected ones, which were checked by hand against what the simulated drivers give. This
runs what DOSBox cannot: the keys and the waits of virtual time.

Not compared: the trace (the simulated drivers' lines are gone) and the screen log (the loads
write to the screen too). KNOWN_DIFFERENT names the cases that cannot give the same bytes this way.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
from run_case import case_run  # noqa: E402
from driver_calls import describe, without_drivers, DRIVER_SECTIONS, RUN_LIST  # noqa: E402

SUITES = ("pluglist", "dyemeter")
TIMEOUT_SECONDS = 60
PARALLEL_RUNS = 6
OPTIONS_WITH_VALUES = {"--machine", "--drive-c", "--stdout-file", "--screen-log", "--png", "--keys", "--parent",
                       "--env", "--trace", "--stats", "--budget"}
# Options without a value; the transcripts hold the console's bytes, so every run here names that one.
FLAGS = {"--console-bytes", "--screen-text"}
DEFAULT_PARENT = "COMMAND"

# CALLER shows its call-back address (offset 0139h) in the segment DOS loaded it at, which lies
# higher with the stand-ins resident below it; PLUGLIST echoes it, in four digits or padded with blanks.
CALLER_ADDRESS = re.compile(rb"([0-9A-F]{4}):0139")

# Cases whose bytes depend on what this way of running changes, and why.
KNOWN_DIFFERENT = {}


def split_args(args):
    """(pcsim options with their values, program path, program arguments) of a case's command line; the
    options without a value are left out."""
    options, i = [], 0
    while i < len(args) and (args[i] in OPTIONS_WITH_VALUES or args[i] in FLAGS):
        if args[i] in FLAGS:
            i += 1
            continue
        options += args[i:i + 2]
        i += 2
    return options, args[i], args[i + 1:]


def option(options, name, default=None):
    values = [options[i + 1] for i in range(0, len(options), 2) if options[i] == name]
    return values[-1] if values else default


def without(options, names):
    out = []
    for i in range(0, len(options), 2):
        if options[i] not in names:
            out += options[i:i + 2]
    return out


def replaced(options, name, value):
    return without(options, {name}) + [name, value]


def run_case(options, case):
    """The problems of one case, or None when it has no driver to stand in for (or no machine file)."""
    run = case_run(case, options.dos, options.machines)
    try:
        if (refused := run.unchecked()) is not None:
            return [refused]
        pcsim_options, program, arguments = split_args(run.args)
        machine = option(pcsim_options, "--machine")
        if machine is None or not os.path.isfile(machine):
            return None   # the host's own devices (--machine host): no machine file to describe
        with open(machine) as f:
            sections = json.load(f)
        if not any(sections.get(name) for name in DRIVER_SECTIONS):
            return None
        drive = os.path.join(run.tmp, "standins_drive")
        given = option(pcsim_options, "--drive-c", os.path.dirname(program))
        shutil.copytree(given, drive)
        loaded = describe(options, machine, drive, os.path.dirname(program))
        name = os.path.basename(program).upper()
        shutil.copy(program, os.path.join(drive, name))
        for standin in ("USBSTAND.COM", "LPTSTAND.COM"):
            shutil.copy(os.path.join(options.dos, standin), drive)
        parent = option(pcsim_options, "--parent", DEFAULT_PARENT) or DEFAULT_PARENT
        runner = parent.upper() + ".EXE"
        shutil.copy(os.path.join(options.dos, "RUNSEQ.EXE"), os.path.join(drive, runner))
        with open(os.path.join(drive, RUN_LIST), "wb") as f:
            lines = [f"{standin}.COM {file}" for file, standin in loaded] + [" ".join([name] + arguments)]
            f.write("".join(line + "\r\n" for line in lines).encode("latin-1"))
        bare = os.path.join(run.tmp, "bare.json")
        without_drivers(machine, bare, os.path.dirname(program))
        command = replaced(replaced(without(pcsim_options, {"--trace", "--screen-log"}), "--machine", bare), "--drive-c", drive)
        done = subprocess.run([options.pcsim, "--console-bytes"] + command + [os.path.join(drive, runner), RUN_LIST],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT_SECONDS)
        out_file = option(pcsim_options, "--stdout-file")
        output = open(out_file, "rb").read() if out_file and os.path.exists(out_file) else done.stdout
        return compare(run, loaded, output, done)
    finally:
        run.cleanup()


def same_caller_segment(actual, expected):
    """`actual` with CALLER's segment written as in `expected`, wherever it stands before a colon."""
    ours, theirs = CALLER_ADDRESS.search(actual), CALLER_ADDRESS.search(expected or b"")
    if not ours or not theirs:
        return actual
    for width in (b"%04X", b"%4X"):
        a = (width % int(ours.group(1), 16)) + b":"
        b = (width % int(theirs.group(1), 16)) + b":"
        actual = actual.replace(a, b)
    return actual


def compare(run, loaded, output, done):
    """The case's expected output, errors and code against what came after the loads."""
    problems = []
    for _, standin in loaded:
        start = output.find(b"\r\n[rc 0]\r\n")
        if not output.startswith(f"{standin}: ".encode()) or start < 0:
            return [f"the load of {standin} did not go as it should: {output[:120]!r}"]
        output = output[start + len(b"\r\n[rc 0]\r\n"):]
    end = output.rfind(b"[rc ")
    if end < 0 or not output.endswith(b"]\r\n"):
        return [f"the program's return code is missing: {output[-80:]!r}"]
    code, output = int(output[end + 4:-3]), output[:end]
    expected_code = int(run.expected("expected.status"))
    if code != expected_code:
        problems.append(f"return code {code}, expected {expected_code}")
    expected_output = run.expected("expected.file") if option(split_args(run.args)[0], "--stdout-file") else run.expected("expected.stdout")
    output = same_caller_segment(output, expected_output)
    errors = same_caller_segment(done.stderr, run.expected("expected.stderr"))
    if expected_output is not None and output != expected_output:
        problems.append(f"output differs: {len(output)} bytes, expected {len(expected_output)}; first difference at "
                        f"{next((i for i, (a, b) in enumerate(zip(output, expected_output)) if a != b), min(len(output), len(expected_output)))}")
    expected_errors = run.expected("expected.stderr")
    if expected_errors is not None and errors != expected_errors:
        problems.append(f"standard error differs: {errors[:200]!r}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("--pcsim", "--describe", "--dos", "--machines", "--golden"):
        parser.add_argument(name, required=True)
    options = parser.parse_args()
    cases = [f"{suite}/{name}" for suite in SUITES for name in sorted(os.listdir(os.path.join(options.golden, suite)))
             if os.path.isdir(os.path.join(options.golden, suite, name)) and f"{suite}/{name}" not in KNOWN_DIFFERENT]
    with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL_RUNS) as pool:
        results = list(pool.map(lambda case: run_case(options, os.path.join(options.golden, case)), cases))
    problems, ran = [], 0
    for case, found in zip(cases, results):
        if found is None:
            continue
        ran += 1
        problems += [f"{case}: {p}" for p in found]
    if ran == 0:
        problems.append("no golden case has a driver to stand in for: nothing was compared")
    for p in problems:
        print(p)
    print(f"{ran} golden cases in pcsim with the stand-ins, {len(problems)} problems; "
          f"left out: {', '.join(KNOWN_DIFFERENT) or 'none'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
