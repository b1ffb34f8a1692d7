#!/usr/bin/env python3
"""Runs a virtual-PC test case under DOSBox as well, and holds both runs against each other.

For a case folder with a `dosbox` file (autoexec commands; the last one runs the program, and
gets "> OUT.TXT" when the case expects a --stdout-file content), this lays out the same drive C:,
runs DOSBox headless, and checks that
  - DOSBox's redirected standard output equals expected.file and pcsim's --stdout-file bytes,
  - DOSBox's return code (read with IF ERRORLEVEL) equals expected.status and pcsim's exit status.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
import run_case  # noqa: E402

DOSBOX_TIMEOUT_SECONDS = 30
SAME_CODE_FILE = "CODE.TXT"
OUTPUT_FILE = "OUT.TXT"

CONFIG = """[sdl]
output=surface
[dosbox]
memsize=16
[speaker]
pcspeaker=false
[mixer]
nosound=true
[autoexec]
mount c "{drive}"
c:
{commands}
exit
"""


def errorlevel_check(code):
    """An autoexec line that leaves SAME_CODE_FILE exactly when the return code is `code`."""
    if code >= 255:
        return f"if errorlevel 255 echo same > {SAME_CODE_FILE}"
    return f"if errorlevel {code} if not errorlevel {code + 1} echo same > {SAME_CODE_FILE}"


def run_dosbox(run, status):
    drive = os.path.join(run.tmp, "dosbox")
    os.mkdir(drive)
    run.lay_out_drive(drive)
    commands = run_case.lines_of(run_case.read_bytes(run.file("dosbox")))
    if run.file("expected.file"):
        commands[-1] += f" > {OUTPUT_FILE}"
    commands.append(errorlevel_check(status))
    config = os.path.join(run.tmp, "dosbox.conf")
    with open(config, "w") as f:
        f.write(CONFIG.format(drive=drive, commands="\n".join(commands)))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=run.tmp)
    subprocess.run(["dosbox", "-conf", config, "-exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=DOSBOX_TIMEOUT_SECONDS)
    return drive


def compare(label, expected, actual, problems):
    if expected != actual:
        problems.append(run_case.readable_diff(label, expected, actual))


def produced(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True)
    parser.add_argument("--machines", required=True)
    parser.add_argument("case")
    options = parser.parse_args()

    run = run_case.case_run(options.case, options.dos, options.machines)
    problems = []
    try:
        with open(run.file("expected.status")) as f:
            status = int(f.read())
        drive = run_dosbox(run, status)
        dosbox_out = produced(os.path.join(drive, OUTPUT_FILE))
        # DOSBox's shell creates the file of an IF line's redirection even when the condition is false:
        # only the echoed word tells that the return code matched.
        if not (produced(os.path.join(drive, SAME_CODE_FILE)) or b"").startswith(b"same"):
            problems.append(f"--- DOSBox's return code is not {status}")
        if run.file("expected.file"):
            with open(run.file("expected.file"), "rb") as f:
                expected = f.read()
            if dosbox_out is None:
                problems.append("--- DOSBox wrote no output file (did the program run?)")
            else:
                compare("DOSBox output against the expected file", expected, dosbox_out, problems)

        if not os.access(options.pcsim, os.X_OK):
            problems.append(f"--- {options.pcsim}: the virtual PC is not built, nothing to compare with")
        else:
            done = run.run(os.path.abspath(options.pcsim))
            if done is None:
                problems.append("--- pcsim did not end")
            else:
                if done.returncode != status:
                    problems.append(f"--- pcsim's exit status {done.returncode} differs from DOSBox's {status}")
                if dosbox_out is not None and run.file("expected.file"):
                    pcsim_out = produced(run.places["@OUT@"]) or b""
                    compare("pcsim output against DOSBox output", dosbox_out, pcsim_out, problems)
    finally:
        run.cleanup()
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
