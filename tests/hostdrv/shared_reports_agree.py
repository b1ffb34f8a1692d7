#!/usr/bin/env python3
"""The report each shared-machine case expects of HOSTDRV on FreeDOS against the one the Linux oracle
expects of the same machine: the same bytes, but for the lines README.md here names and explains.
Two judges written apart, kept from drifting apart unnoticed.

  shared_reports_agree.py

Exit status 0 when they agree, 1 with the lines that differ otherwise.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
CASES = os.path.join(HERE, "cases")
ORACLE_CASES = os.path.join(REPO, "tests", "linux_oracle", "cases")
REPORT = "expected.REPORT.TXT"
ORACLE_REPORT = "expected.file"

# Machine: the (HOSTDRV line, oracle line) pairs allowed to differ, as README.md's table has them.
KNOWN_DIFFERENCES = {
    "ich9_three_hosts_two_hub_tiers": [
        (" Host Index:  1  Host Type: UHCI  Bus Type: PCI   IRQ#: 10  Root Hub Ports: 2",
         " Host Index:  1  Host Type: UHCI  Bus Type: PCI   IRQ#: 11  Root Hub Ports: 2"),
    ],
}


def lines_of(path):
    """The file's lines with their line ends, so that a line end that differs is a difference too."""
    with open(path, "rb") as f:
        return f.read().decode("cp437").splitlines(keepends=True)


def text_and_end(line):
    text = line.rstrip("\r\n")
    return text, line[len(text):]


def main():
    failed = False
    shared = 0
    for case in sorted(os.listdir(CASES)):
        machine_file = os.path.join(CASES, case, "machine")
        if not os.path.isfile(machine_file):
            continue
        shared += 1
        with open(machine_file, encoding="utf-8") as f:
            machine = f.read().split()[0]
        ours = lines_of(os.path.join(CASES, case, REPORT))
        theirs = lines_of(os.path.join(ORACLE_CASES, machine, ORACLE_REPORT))
        allowed = list(KNOWN_DIFFERENCES.get(machine, []))
        differing = []
        if len(ours) != len(theirs):
            differing.append(f"{len(ours)} lines against the oracle's {len(theirs)}")
        for mine, oracle in zip(ours, theirs):
            if mine == oracle:
                continue
            (mine_text, mine_end), (oracle_text, oracle_end) = text_and_end(mine), text_and_end(oracle)
            if mine_end == oracle_end and (mine_text, oracle_text) in allowed:
                allowed.remove((mine_text, oracle_text))
                continue
            differing.append(f"-{mine!r}\n+{oracle!r}")
        for mine, oracle in allowed:
            differing.append(f"the difference README.md names is gone:\n-{mine}\n+{oracle}")
        if differing:
            failed = True
            print(f"{case} against tests/linux_oracle/cases/{machine}:")
            print("\n".join(differing))
    if shared == 0:
        print("no case with a machine file: nothing compared")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
