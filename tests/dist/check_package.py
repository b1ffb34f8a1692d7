#!/usr/bin/env python3
"""Makes the DOS package twice and checks it as a DOS user and a packager would see it.

  check_package.py --dos build/dos --work build/dist_test

Writes WORK/PLUGDYE.ZIP (the golden cases of tests/golden/dist/ unpack it as drive C:) and fails when
  - two runs do not give the same bytes (time stamps or host details got in),
  - the entries are not exactly the layout below, or a name is no upper-case 8.3 name,
  - a BIN, DOC or STANDINS file differs from the built one (STANDINS: the stand-in drivers and the
    descriptions of machines/default.json),
  - README.TXT, STANDINS.TXT or the LSM is not DOS text (code page 437, CR LF, within 79 columns) or the LSM lacks a field,
  - SOURCES.ZIP does not hold exactly the files git tracks, under their own names, each symbolic link as a link
    to the same target (outside a git checkout, as from an unpacked SOURCES.ZIP: the files make_dist finds there).
"""
import argparse
import io
import os
import re
import stat
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
MAKE_DIST = os.path.join(REPO, "tools", "dist", "make_dist.py")
sys.path.insert(0, os.path.dirname(MAKE_DIST))
import make_dist  # noqa: E402
CHECK_DOS_TEXT = os.path.join(REPO, "tests", "docs", "check_dos_text.py")
LAYOUT = [
    "APPINFO/", "APPINFO/PLUGDYE.LSM",
    "BIN/", "BIN/DYEMETER.EXE", "BIN/HOSTDRV.COM", "BIN/LEXIDESK.COM", "BIN/LEXIDESK.DAT", "BIN/NAMEBOOK.COM", "BIN/NAMEBOOK.DAT", "BIN/PLUGLIST.EXE", "BIN/PRINTDRV.COM",
    "DOC/", "DOC/DYEMETER.DOC", "DOC/HOSTDRV.DOC", "DOC/PLUGLIST.DOC", "DOC/PRINTDRV.DOC", "DOC/README.TXT", "DOC/STANDINS.TXT",
    "SOURCE/", "SOURCE/PLUGDYE/", "SOURCE/PLUGDYE/SOURCES.ZIP",
    "STANDINS/", "STANDINS/LPTSTAND.COM", "STANDINS/PRINTERS.DSC", "STANDINS/USBHOST.DSC", "STANDINS/USBSTAND.COM",
]
BUILT = {"BIN": ["DYEMETER.EXE", "HOSTDRV.COM", "LEXIDESK.COM", "LEXIDESK.DAT", "NAMEBOOK.COM", "NAMEBOOK.DAT", "PLUGLIST.EXE", "PRINTDRV.COM"],
         "DOC": ["DYEMETER.DOC", "HOSTDRV.DOC", "PLUGLIST.DOC", "PRINTDRV.DOC"],
         "STANDINS": ["LPTSTAND.COM", "PRINTERS.DSC", "USBHOST.DSC", "USBSTAND.COM"]}
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author", "Maintained-by",
              "Primary-site", "Platforms", "Copying-policy"]
NAME_83 = re.compile(r"^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$")


def make(dos, out):
    done = subprocess.run([sys.executable, MAKE_DIST, "--dos", dos, "--out", out], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"make_dist failed: {done.stderr.strip()}")
    with open(out, "rb") as f:
        return f.read()


def dos_text_problems(work, name, data):
    """The manuals' own check of DOS text (tests/docs/check_dos_text.py) on a file of the package."""
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    done = subprocess.run([sys.executable, CHECK_DOS_TEXT, path], capture_output=True, text=True)
    return done.stdout.splitlines() if done.returncode != 0 else []


def source_files():
    """What SOURCES.ZIP must hold: what git tracks and the working tree has (files and links), asked of git
    itself; outside a git checkout, what make_dist finds."""
    if not make_dist.is_git_checkout(REPO):
        return sorted(path for path, _ in make_dist.files_without_git(REPO))
    tracked = subprocess.run(["git", "-C", REPO, "ls-files", "-s", "-z"], capture_output=True, check=True).stdout
    paths = []
    for entry in tracked.split(b"\0"):
        if entry:
            meta, path = entry.decode().split("\t", 1)
            if not meta.startswith("160000") and os.path.lexists(os.path.join(REPO, path)):
                paths.append(path)
    return sorted(paths)


def check(dos, work):
    os.makedirs(work, exist_ok=True)
    first = make(dos, os.path.join(work, "PLUGDYE.ZIP"))
    second = make(dos, os.path.join(work, "AGAIN.ZIP"))
    problems = []
    if first != second:
        problems.append("two runs of make_dist gave different archives")
    package = zipfile.ZipFile(io.BytesIO(first))
    names = [i.filename for i in package.infolist()]
    if names != LAYOUT:
        problems.append(f"entries {names}, expected {LAYOUT}")
    for name in names:
        for part in name.rstrip("/").split("/"):
            if not NAME_83.match(part):
                problems.append(f"{name}: {part} is no 8.3 name")
    stamps = {i.date_time for i in package.infolist()}
    if len(stamps) != 1:
        problems.append(f"entries carry {len(stamps)} different time stamps")
    for folder, files in BUILT.items():
        for file in files:
            with open(os.path.join(dos, file), "rb") as f:
                if package.read(f"{folder}/{file}") != f.read():
                    problems.append(f"{folder}/{file} differs from the built {file}")
    readme = package.read("DOC/README.TXT")
    lsm = package.read("APPINFO/PLUGDYE.LSM")
    problems += dos_text_problems(work, "README.TXT", readme) + dos_text_problems(work, "PLUGDYE.LSM", lsm)
    problems += dos_text_problems(work, "STANDINS.TXT", package.read("DOC/STANDINS.TXT"))
    for needed in (b"386", b"DOS 3.0", b"INT 14h", b"INT 17h"):
        if needed not in readme:
            problems.append(f"README.TXT does not say {needed.decode()}")
    lsm_lines = lsm.decode("cp437").split("\r\n")
    if lsm_lines[0] != "Begin3" or "End" not in lsm_lines:
        problems.append("PLUGDYE.LSM is not framed by Begin3 and End")
    for field in LSM_FIELDS:
        if not any(re.match(re.escape(field) + r":\s+\S", line) for line in lsm_lines):
            problems.append(f"PLUGDYE.LSM has no {field}")
    if "Platforms:      DOS, 386+" not in lsm_lines:
        problems.append("PLUGDYE.LSM does not name DOS, 386+ as platform")
    sources = zipfile.ZipFile(io.BytesIO(package.read("SOURCE/PLUGDYE/SOURCES.ZIP")))
    expected_sources = source_files()
    for path in expected_sources:
        full = os.path.join(REPO, path)
        if os.path.islink(full) and path in sources.namelist():
            entry = sources.getinfo(path)
            if not stat.S_ISLNK(entry.external_attr >> 16) or sources.read(path).decode() != os.readlink(full):
                problems.append(f"SOURCES.ZIP: {path} is not the link to {os.readlink(full)}")
    if sorted(sources.namelist()) != expected_sources:
        missing = set(expected_sources) - set(sources.namelist())
        extra = set(sources.namelist()) - set(expected_sources)
        problems.append(f"SOURCES.ZIP: missing {sorted(missing)[:5]}, not tracked {sorted(extra)[:5]}")
    else:
        for path in ("Makefile", "README.md", "pluglist/banner.cpp"):
            with open(os.path.join(REPO, path), "rb") as f:
                if sources.read(path) != f.read():
                    problems.append(f"SOURCES.ZIP: {path} differs from the working tree")
    os.remove(os.path.join(work, "AGAIN.ZIP"))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dos", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    try:
        problems = check(options.dos, options.work)
    except AssertionError as e:
        problems = [str(e)]
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
