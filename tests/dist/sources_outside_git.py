#!/usr/bin/env python3
"""Unpacks the package's SOURCES.ZIP where no git checkout is and runs the cheap part of the suite from it.

  sources_outside_git.py --package build/dist_test/PLUGDYE.ZIP --dos build/dos

Fails when, in the unpacked source tree,
  - make_dist does not make a package whose SOURCES.ZIP is byte for byte the one it was unpacked from (so the
    zip holds every tracked file and symbolic link, with its time stamp, and make_dist needs no git),
  - the package check (check_package.py) finds a problem there,
  - the host build of the USB bus importers and their tests (the sysfs fixtures are trees of links) does not
    build, or one of its tests fails.
The DOS programs of --dos stand in for a DOS build of the unpacked tree, which the rest of the suite checks.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

# The cheap part: the importers of real buses, their command and their fixtures.
TARGETS = ["pcsim_import_test", "usbimport"]
TESTS = "^pcsim_import/"


def step(problems, what, command, cwd=None):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, errors="replace",
                          env=dict(os.environ, TZ="UTC"))
    if done.returncode != 0:
        problems.append(f"{what}: {' '.join(command)} ended with {done.returncode}:\n"
                        + "\n".join((done.stdout + done.stderr).strip().splitlines()[-15:]))
    return done.returncode == 0


def check(package, dos, work):
    problems = []
    with zipfile.ZipFile(package) as z:
        sources = z.read("SOURCE/PLUGDYE/SOURCES.ZIP")
    source = os.path.join(work, "source")
    with open(os.path.join(work, "SOURCES.ZIP"), "wb") as f:
        f.write(sources)
    # Debian's unzip, as a user unpacks it: it makes the links and gives the files their stored times.
    if not step(problems, "unpack", ["unzip", "-q", os.path.join(work, "SOURCES.ZIP"), "-d", source]):
        return problems
    again = os.path.join(work, "AGAIN.ZIP")
    if step(problems, "make_dist outside git", [sys.executable, os.path.join(source, "tools", "dist", "make_dist.py"),
                                                "--dos", dos, "--out", again]):
        with zipfile.ZipFile(again) as z:
            if z.read("SOURCE/PLUGDYE/SOURCES.ZIP") != sources:
                problems.append("the SOURCES.ZIP made from the unpacked sources differs from the one unpacked")
    step(problems, "check_package outside git", [sys.executable, os.path.join(source, "tests", "dist", "check_package.py"),
                                                 "--dos", dos, "--work", os.path.join(work, "check")])
    build = os.path.join(work, "build")
    if (step(problems, "configure", ["cmake", "-S", source, "-B", build, "--log-level=WARNING"]) and
            step(problems, "build", ["cmake", "--build", build, "-j%d" % (os.cpu_count() or 1), "--target"] + TARGETS)):
        step(problems, "tests", ["ctest", "--output-on-failure", "-j%d" % (os.cpu_count() or 1), "-R", TESTS], cwd=build)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--package", required=True, help="the package that dist/package made")
    parser.add_argument("--dos", required=True, help="the built DOS programs and manuals")
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="sources_outside_git_")
    try:
        problems = check(os.path.abspath(options.package), os.path.abspath(options.dos), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
