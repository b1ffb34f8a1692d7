#!/usr/bin/env python3
"""The DOS programs' layers as the tree shows them: logic never includes a platform header.

Every file of frame/, pluglist/, dyemeter/, lookups/, hostdrv/, printdrv/ and printer_front/ outside
a platform/ folder is logic and is built for the host as well; a header of a platform/ folder (the
machine seam, the layouts that only the services read) is for the platform alone. Prints each include that crosses the
line and fails; with --selftest, first shows that a crossing include is caught.
"""
import os
import re
import sys
import tempfile

AREAS = ("frame", "pluglist", "dyemeter", "lookups", "hostdrv", "printdrv", "printer_front")
# The marks of what stays resident are attributes alone and compile on the host unchanged: logic
# that stays resident carries them.
ALLOWED = {"frame/platform/sections.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def crossings(root):
    found = []
    for area in AREAS:
        top = os.path.join(root, area)
        for folder, dirs, files in os.walk(top):
            relative = os.path.relpath(folder, root).split(os.sep)
            if "platform" in relative:
                continue
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="latin-1") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    if "/platform/" in included and included not in ALLOWED:
                        found.append(f"{os.path.relpath(path, root)}: includes {included}")
    return found


def selftest():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "pluglist"))
        with open(os.path.join(root, "pluglist", "report.cpp"), "w") as f:
            f.write('#include "frame/platform/machine.h"\n')
        return crossings(root) == ["pluglist/report.cpp: includes frame/platform/machine.h"]


def main():
    args = sys.argv[1:]
    if args and args[0] == "--selftest":
        if not selftest():
            print("the check misses an include of a platform header")
            return 1
        args = args[1:]
    found = crossings(args[0] if args else ".")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
