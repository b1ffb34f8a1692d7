"""One DOSBox run of many commands: they go into a batch file on drive C:, which ends DOSBox.

The autoexec section holds only a few kilobytes, so a long list of commands does not fit there.
DOSBox creates the file that an IF line redirects to even when the condition is false, so the
return code is read from what the file holds: one word per level that the code reaches.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dosbox"))
from second_opinion import CONFIG  # noqa: E402

BATCH_FILE = "RUNALL.BAT"
RETURN_CODE_LEVELS = 8


def return_code_lines(file):
    """Lines that leave in `file` one word per level that the last return code reaches."""
    return [f"if errorlevel {level} echo {level} >> {file}" for level in range(RETURN_CODE_LEVELS)]


def return_code_seen(path):
    """The return code that return_code_lines wrote down (or None): the highest level reached."""
    if not os.path.exists(path):
        return None
    with open(path) as f:
        levels = [int(word) for word in f.read().split()]
    return max(levels) if levels and levels == list(range(len(levels))) else None


def run_batch(tmp, drive, commands, timeout):
    with open(os.path.join(drive, BATCH_FILE), "wb") as f:
        f.write("".join(line + "\r\n" for line in commands + ["exit"]).encode("latin-1"))
    config = os.path.join(tmp, "dosbox.conf")
    with open(config, "w") as f:
        f.write(CONFIG.format(drive=drive, commands=BATCH_FILE))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=tmp)
    subprocess.run(["dosbox", "-conf", config, "-exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
