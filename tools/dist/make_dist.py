#!/usr/bin/env python3
"""Writes the DOS package PLUGDYE.ZIP: APPINFO, BIN, DOC, SOURCE and STANDINS, 8.3 names only, byte for byte
reproducible.

  make_dist.py --dos build/dos --out build/dist/PLUGDYE.ZIP [--repo .]

Every entry, the files inside SOURCE\\PLUGDYE\\SOURCES.ZIP too, carries one time stamp: SOURCE_DATE_EPOCH when it is
set, else the time of the repository's last commit (in UTC), which is also the LSM's Entered-date. The versions in
the LSM are read from the programs' own banners in the built executables. SOURCES.ZIP holds the files git tracks,
as they are in the working tree, under their own (long) names, symbolic links as links (the sysfs fixtures are
trees of them); the package itself holds only 8.3 names.

A source tree that is no git checkout of its own (SOURCES.ZIP unpacked) has no git to ask: its files are every
file and link below it that .gitignore does not leave out, and its time stamp the newest time of those files, which
for an unpacked SOURCES.ZIP is the stamp it was made with. So the package made from an unpacked SOURCES.ZIP holds
the same SOURCES.ZIP again.
Needs Debian's zip (Info-ZIP), run with -X so that no host's owner or extra time fields get in.
"""
import argparse
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = "PLUGDYE"
PROGRAMS = ["PLUGLIST.EXE", "DYEMETER.EXE", "NAMEBOOK.COM", "NAMEBOOK.DAT", "LEXIDESK.COM", "LEXIDESK.DAT", "HOSTDRV.COM", "PRINTDRV.COM"]
MANUALS = ["PLUGLIST.DOC", "DYEMETER.DOC", "HOSTDRV.DOC", "PRINTDRV.DOC"]
# The stand-in drivers and their descriptions of machines/default.json, in a folder of their own.
STANDINS = ["USBSTAND.COM", "LPTSTAND.COM", "USBHOST.DSC", "PRINTERS.DSC"]
# DOC pages kept here as plain text and written as DOS text.
PAGES = ["README.TXT", "STANDINS.TXT"]
# How each banner shows its version inside the executable.
VERSION_PATTERNS = [("PLUGLIST.EXE", "PLUGLIST", rb"PLUGLIST (\d+\.\d+),"),
                    ("DYEMETER.EXE", "DYEMETER", rb"\x00 (\d+\.\d+), free to copy")]
DOS_TEXT_COLUMNS = 79
NAME_83 = re.compile(r"^[A-Z0-9_$~!#%&{}()@'^-]{1,8}(\.[A-Z0-9_$~!#%&{}()@'^-]{1,3})?$")
FILE_MODE = 0o644
DIR_MODE = 0o755
LINK_MODE = None   # a symbolic link: stored as the link itself (zip -y), its target as the entry's text


class dist_error(Exception):
    pass


def run(command, cwd=None, stdin=None):
    env = dict(os.environ, TZ="UTC")
    done = subprocess.run(command, cwd=cwd, input=stdin, capture_output=True, env=env)
    if done.returncode != 0:
        raise dist_error(f"{' '.join(command)}: {done.stderr.decode(errors='replace').strip()}")
    return done.stdout


def is_git_checkout(repo):
    """True when `repo` is the top of a git working tree (not a folder inside another one)."""
    try:
        top = subprocess.run(["git", "-C", repo, "rev-parse", "--show-toplevel"], capture_output=True)
    except OSError:
        return False   # no git installed
    return top.returncode == 0 and os.path.realpath(top.stdout.decode().strip()) == os.path.realpath(repo)


def stamp_time(repo):
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    if not is_git_checkout(repo):
        # unzip gives links the time of the unpacking, files their stored time
        return max(int(os.stat(os.path.join(repo, path)).st_mtime) for path, mode in tracked_files(repo)
                   if mode is not LINK_MODE)
    return int(run(["git", "-C", repo, "log", "-1", "--format=%ct"]).decode().strip())


def dos_text(text, what):
    """LF text as DOS text: code page 437, CR LF, within 79 columns."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if len(line) > DOS_TEXT_COLUMNS:
            raise dist_error(f"{what}:{number}: {len(line)} columns, more than {DOS_TEXT_COLUMNS}")
    try:
        return "".join(line + "\r\n" for line in lines).encode("cp437")
    except UnicodeEncodeError as e:
        raise dist_error(f"{what}: a character code page 437 lacks: {e}")


def program_versions(dos):
    versions = []
    for file, name, pattern in VERSION_PATTERNS:
        with open(os.path.join(dos, file), "rb") as f:
            found = re.search(pattern, f.read(), re.DOTALL)
        if not found:
            raise dist_error(f"{file}: no version in its banner")
        versions.append(f"{name} {found.group(1).decode()}")
    return ", ".join(versions)


def ignore_patterns(repo):
    """The patterns of the top .gitignore: "/glob/" for folders at the top, "glob/" for folders anywhere,
    "glob" for files anywhere; any other form is refused rather than half understood."""
    try:
        with open(os.path.join(repo, ".gitignore"), encoding="utf-8") as f:
            lines = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    except FileNotFoundError:
        return [], [], []
    top_folders = [line.strip("/") for line in lines if line.startswith("/") and line.endswith("/")]
    folders = [line[:-1] for line in lines if not line.startswith("/") and line.endswith("/") and line.count("/") == 1]
    files = [line for line in lines if "/" not in line and not line.startswith("!")]
    unknown = [line for line in lines if line.strip("/") not in top_folders and line[:-1] not in folders and
               line not in files]
    if unknown:
        raise dist_error(f".gitignore: {unknown[0]}: only /FOLDER/, FOLDER/ and file patterns are understood without git")
    return top_folders, folders, files


def files_without_git(repo):
    """(path, mode) of every file and symbolic link below `repo` that .gitignore keeps, in name order."""
    top_folders, folder_patterns, file_patterns = ignore_patterns(repo)
    files = []
    for folder, dirs, names in os.walk(repo):
        rel = os.path.relpath(folder, repo)
        if rel == ".":
            dirs[:] = [d for d in dirs if d != ".git" and not any(fnmatch.fnmatch(d, p) for p in top_folders)]
        links = [d for d in dirs if os.path.islink(os.path.join(folder, d))]
        dirs[:] = [d for d in dirs if d in links or not any(fnmatch.fnmatch(d, p) for p in folder_patterns)]
        dirs[:] = sorted(d for d in dirs if d not in links)
        for name in sorted(names + links):
            if any(fnmatch.fnmatch(name, p) for p in file_patterns):
                continue
            path = os.path.normpath(os.path.join(rel, name))
            full = os.path.join(repo, path)
            if os.path.islink(full):
                files.append((path, LINK_MODE))
            else:
                files.append((path, 0o755 if os.stat(full).st_mode & 0o100 else FILE_MODE))
    return sorted(files)


def tracked_files(repo):
    """(path, mode) of every file and symbolic link git tracks that the working tree holds, in git's order;
    outside a git checkout, files_without_git."""
    if not is_git_checkout(repo):
        return files_without_git(repo)
    listing = run(["git", "-C", repo, "ls-files", "-s", "-z"]).split(b"\0")
    files = []
    for entry in listing:
        if not entry:
            continue
        meta, path = entry.split(b"\t", 1)
        mode = meta.split(b" ")[0]
        path = path.decode()
        full = os.path.join(repo, path)
        if mode == b"120000" and os.path.islink(full):
            files.append((path, LINK_MODE))
            continue
        if mode == b"160000" or not os.path.isfile(full) or os.path.islink(full):
            continue  # a submodule, or a file deleted (or made a link) in the working tree
        files.append((path, 0o755 if mode == b"100755" else FILE_MODE))
    return files


def fix_times(root, stamp):
    for folder, dirs, files in os.walk(root):
        for name in files + dirs:
            os.utime(os.path.join(folder, name), (stamp, stamp), follow_symlinks=False)
    os.utime(root, (stamp, stamp))


def write_zip(archive, root, names, stamp):
    """zip of `names` (relative to `root`, in this order); -X leaves out owner and extra time fields."""
    fix_times(root, stamp)
    if os.path.exists(archive):
        os.remove(archive)
    run(["zip", "-X", "-y", "-9", "-q", "-D", "-@", os.path.abspath(archive)], cwd=root,
        stdin="".join(n + "\n" for n in names).encode())


def build(dos, repo, out):
    stamp = stamp_time(repo)
    entered = time.strftime("%Y-%m-%d", time.gmtime(stamp))
    work = tempfile.mkdtemp(prefix="plugdye_")
    try:
        source = os.path.join(work, "source")
        sources = tracked_files(repo)
        for path, mode in sources:
            target = os.path.join(source, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if mode is LINK_MODE:
                os.symlink(os.readlink(os.path.join(repo, path)), target)
                continue
            shutil.copyfile(os.path.join(repo, path), target)
            os.chmod(target, mode)
        package = os.path.join(work, "package")
        layout = {"APPINFO": [], "BIN": PROGRAMS, "DOC": MANUALS + PAGES, "SOURCE/PLUGDYE": [], "STANDINS": STANDINS}
        for folder in layout:
            os.makedirs(os.path.join(package, folder))
        for folder in ("BIN", "STANDINS"):
            for name in layout[folder]:
                shutil.copyfile(os.path.join(dos, name), os.path.join(package, folder, name))
        for name in MANUALS:
            shutil.copyfile(os.path.join(dos, name), os.path.join(package, "DOC", name))
        for name in PAGES:
            with open(os.path.join(HERE, name), encoding="utf-8") as f:
                page = dos_text(f.read(), name)
            with open(os.path.join(package, "DOC", name), "wb") as f:
                f.write(page)
        with open(os.path.join(HERE, "PLUGDYE.LSM"), encoding="utf-8") as f:
            lsm = f.read().replace("@VERSION@", program_versions(dos)).replace("@DATE@", entered)
        with open(os.path.join(package, "APPINFO", "PLUGDYE.LSM"), "wb") as f:
            f.write(dos_text(lsm, "PLUGDYE.LSM"))
        write_zip(os.path.join(package, "SOURCE", "PLUGDYE", "SOURCES.ZIP"), source,
                  sorted(p for p, _ in sources), stamp)

        names = []
        for folder, dirs, files in os.walk(package):
            dirs.sort()
            rel = os.path.relpath(folder, package)
            if rel != ".":
                os.chmod(folder, DIR_MODE)
                names.append(rel + "/")
            for name in sorted(files):
                os.chmod(os.path.join(folder, name), FILE_MODE)
                names.append(name if rel == "." else f"{rel}/{name}")
        for name in names:
            for part in name.rstrip("/").split("/"):
                if not NAME_83.match(part):
                    raise dist_error(f"{name}: {part} is no 8.3 name")
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        partial = out + ".part"
        # Folders are listed, so -D does not apply to them here: zip stores the entries it is named.
        fix_times(package, stamp)
        if os.path.exists(partial):
            os.remove(partial)
        run(["zip", "-X", "-9", "-q", "-@", os.path.abspath(partial)], cwd=package,
            stdin="".join(n + "\n" for n in names).encode())
        os.replace(partial, out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dos", required=True, help="folder of the built DOS programs and manuals")
    parser.add_argument("--out", required=True, help="the package to write")
    parser.add_argument("--repo", default=os.path.dirname(os.path.dirname(HERE)), help="the git working tree")
    options = parser.parse_args()
    try:
        build(options.dos, options.repo, options.out)
    except (dist_error, OSError) as e:
        print(f"make_dist: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
