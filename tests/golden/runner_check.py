#!/usr/bin/env python3
"""Checks the case runner itself on a copy of a real case (tests/pcsim/cases/load_hello_exe).

  failing_case_keeps_its_folder_and_prints_a_rerun
          With one expected byte changed the case fails, shows the changed line in its diff, keeps its
          work folder, and the printed command, run as printed, writes the output the case really gives.
  record_writes_the_bytes_the_case_holds
          --record on a copy without its expected files writes the same bytes as the committed ones.
  case_without_its_status_or_any_output_is_refused
          A copy without expected.status, and one with expected.status alone, fail and say what is
          missing, though the run itself would give what the case holds.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASE = os.path.join(HERE, "..", "pcsim", "cases", "load_hello_exe")
RECORDED = ("expected.stdout", "expected.status", "expected.file")


def runner(options, case, *extra):
    return subprocess.run([sys.executable, os.path.join(HERE, "run_case.py"), "--pcsim", options.pcsim,
                           "--dos", options.dos, "--machines", options.machines, *extra, case],
                          capture_output=True, text=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def failing_case_keeps_its_folder_and_prints_a_rerun(options, copy):
    with open(os.path.join(copy, "expected.file"), "wb") as f:
        f.write(b"Hello from DOZ\r\n")
    done = runner(options, copy)
    problems = []
    if done.returncode != 1:
        problems.append(f"the changed case gives status {done.returncode}, not 1")
    if "-Hello from DOZ\\x0D\u23ce" not in done.stdout or "+Hello from DOS\\x0D\u23ce" not in done.stdout:
        problems.append("the diff does not show the changed line")
    folder = re.search(r"^--- the work folder stays: (.+)$", done.stdout, re.M)
    command = re.search(r"^--- re-run: (.+)$", done.stdout, re.M)
    if not folder or not command:
        return problems + ["no work folder or re-run command printed:\n" + done.stdout]
    folder = folder.group(1)
    try:
        if not os.path.isdir(folder):
            return problems + [f"the printed work folder {folder} is gone"]
        os.remove(os.path.join(folder, "stdout.out"))
        rerun = subprocess.run(command.group(1), shell=True, capture_output=True)
        if rerun.returncode != 0:
            problems.append(f"the re-run command ends with {rerun.returncode}: {rerun.stderr!r}")
        elif read(os.path.join(folder, "stdout.out")) != read(os.path.join(CASE, "expected.file")):
            problems.append("the re-run writes other output than the case gives")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return problems


def record_writes_the_bytes_the_case_holds(options, copy):
    for name in RECORDED:
        os.remove(os.path.join(copy, name))
    done = runner(options, copy, "--record")
    if done.returncode != 0:
        return [f"--record ends with {done.returncode}:\n{done.stdout}{done.stderr}"]
    return [f"{name} recorded differs from the committed one" for name in RECORDED
            if read(os.path.join(copy, name)) != read(os.path.join(CASE, name))]


def case_without_its_status_or_any_output_is_refused(options, copy):
    problems = []
    os.remove(os.path.join(copy, "expected.status"))
    done = runner(options, copy)
    if done.returncode != 1 or "holds no expected.status" not in done.stdout:
        problems.append(f"a case without expected.status gives {done.returncode}:\n{done.stdout}")
    shutil.copyfile(os.path.join(CASE, "expected.status"), os.path.join(copy, "expected.status"))
    for name in ("expected.stdout", "expected.file"):
        os.remove(os.path.join(copy, name))
    done = runner(options, copy)
    if done.returncode != 1 or "holds no expected output" not in done.stdout:
        problems.append(f"a case with expected.status alone gives {done.returncode}:\n{done.stdout}")
    return problems


CHECKS = {f.__name__: f for f in (failing_case_keeps_its_folder_and_prints_a_rerun,
                                  record_writes_the_bytes_the_case_holds,
                                  case_without_its_status_or_any_output_is_refused)}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pcsim", required=True)
    parser.add_argument("--dos", required=True)
    parser.add_argument("--machines", required=True)
    parser.add_argument("check", choices=sorted(CHECKS))
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="runner_check_")
    try:
        copy = os.path.join(work, "case")
        shutil.copytree(CASE, copy)
        problems = CHECKS[options.check](options, copy)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
