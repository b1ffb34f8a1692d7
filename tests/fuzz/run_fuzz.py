#!/usr/bin/env python3
"""make fuzz: every libFuzzer target for a set time, then the randomised whole runs in the virtual PC.

Builds the targets with clang into the fuzz build folder (its own CMake configuration of the
whole tree), runs them side by side for --seconds each on a working corpus that starts from
tests/fuzz/corpus/<target> and regressions/<target>, and prints per target the executions, the
executions per second, the coverage (cov, ft) and any fault, whose input is kept under
<fuzz build>/crashes/. While they run, a line every PROGRESS_SECONDS tells each running target's
executions and coverage so far, and a line tells each target's start and end. Then random_runs.py
runs for --seconds on the normal build's pcsim and DOS programs. The exit status is 1 when
anything failed.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# Input size limits: each a little above what the target's input layout can use.
# An environment value may fill the 32 KiB that an environment holds.
MAX_LEN = {'pluglist_notification_table': 2400, 'dyemeter_epson_answer': 5000, 'dyemeter_run': 38000,
           'dyemeter_device_id': 1100, 'pluglist_run': 34000, 'frame_callback_writer': 2000,
           'pluglist_scan_options': 33000, 'dyemeter_scan_ports': 33000, 'frame_environment_block': 33000,
           'pcsim_machine_file': 16384, 'usbimport_lsusb_text': 65536, 'usbimport_sysfs_tree': 16384}
DEFAULT_MAX_LEN = 600
# How often the running targets tell how far they are.
PROGRESS_SECONDS = 15
# libFuzzer's status lines: "#12345	NEW    cov: 210 ft: 540 corp: 30/1200b ... exec/s: 4100 rss: 50Mb".
STATUS_LINE = re.compile(r'^#(\d+)\s+\w+\s+cov: (\d+) ft: (\d+).*?exec/s: (\d+)', re.M)
# Machine files that seed the machine-file reader besides its own corpus: machines/ and the tests'.
MACHINE_FILE_GLOBS = ['machines/*.json', 'tests/**/machine.json', 'tests/golden/machines/*.json']


def targets():
    return sorted(name[:-4] for name in os.listdir(os.path.join(HERE, 'targets')) if name.endswith('.cpp'))


def say(text):
    print('fuzz: ' + text, flush=True)


def build(fuzz_build):
    say('building the fuzz targets with clang in %s (the first time takes a few minutes)' % fuzz_build)
    started = time.time()
    env = dict(os.environ, CC='clang', CXX='clang++')
    subprocess.run(['cmake', '-S', ROOT, '-B', fuzz_build], env=env, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', fuzz_build, '-j%d' % (os.cpu_count() or 1), '--target', 'fuzz_programs'],
                   check=True, stdout=subprocess.DEVNULL)
    say('built in %d s' % (time.time() - started))


def extra_seeds(fuzz_build, target):
    """A folder of the project's machine files for the machine-file reader (libFuzzer reads folders)."""
    if target != 'pcsim_machine_file':
        return []
    folder = os.path.join(fuzz_build, 'seeds', target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for pattern in MACHINE_FILE_GLOBS:
        for path in glob.glob(os.path.join(ROOT, pattern), recursive=True):
            name = os.path.relpath(path, ROOT).replace(os.sep, '_')
            shutil.copyfile(path, os.path.join(folder, name))
    return [folder]


def fuzz_one(fuzz_build, target, seconds, running):
    corpus = os.path.join(fuzz_build, 'corpus', target)
    os.makedirs(corpus, exist_ok=True)
    crashes = os.path.join(fuzz_build, 'crashes')
    os.makedirs(crashes, exist_ok=True)
    seeds = [os.path.join(HERE, sub, target) for sub in ('corpus', 'regressions')]
    seeds = [s for s in seeds if os.path.isdir(s)] + extra_seeds(fuzz_build, target)
    dictionary = os.path.join(HERE, 'dictionaries', target + '.dict')
    options = ['-dict=' + dictionary] if os.path.isfile(dictionary) else []
    command = [os.path.join(fuzz_build, 'bin', 'fuzz_' + target), corpus] + seeds + options + [
        '-max_total_time=%d' % seconds, '-max_len=%d' % MAX_LEN.get(target, DEFAULT_MAX_LEN),
        # A unit over 20 s is a hang; a slow one under load is no fault and is not kept.
        '-timeout=20', '-report_slow_units=100000', '-rss_limit_mb=4096', '-print_final_stats=1',
        '-artifact_prefix=%s/%s-' % (crashes, target)]
    log_file = os.path.join(fuzz_build, target + '.log')
    say('%s: started, %d s' % (target, seconds))
    with open(log_file, 'w') as f:
        running.add(target)
        try:
            proc = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=f)
        finally:
            running.discard(target)
    with open(log_file, errors='replace') as f:
        log = f.read()
    stats = {'target': target, 'status': proc.returncode}
    for key, pattern in [('execs', r'stat::number_of_executed_units:\s*(\d+)'),
                         ('per_second', r'stat::average_exec_per_sec:\s*(\d+)')]:
        m = re.search(pattern, log)
        stats[key] = int(m.group(1)) if m else 0
    covs = re.findall(r'cov: (\d+) ft: (\d+)', log)
    stats['cov'], stats['ft'] = (int(covs[-1][0]), int(covs[-1][1])) if covs else (0, 0)
    fault = re.search(r'(ERROR: \w+Sanitizer: [^\n]*|runtime error: [^\n]*|FUZZ CHECK FAILED: [^\n]*|'
                      r'ERROR: libFuzzer: [^\n]*)', log)
    stats['fault'] = fault.group(1) if fault else ('exit %d' % proc.returncode if proc.returncode else '')
    artifact = re.search(r'Test unit written to (\S+)', log)
    stats['artifact'] = artifact.group(1) if artifact else ''
    say('%s: done, %d executions%s' % (target, stats['execs'], ', FAULT: ' + stats['fault'] if stats['fault'] else ''))
    return stats


def latest_status(log_file):
    """(executions, cov, ft, exec/s) of the last status line in a running target's log, or None."""
    try:
        with open(log_file, errors='replace') as f:
            f.seek(max(0, os.path.getsize(log_file) - 8192))
            found = STATUS_LINE.findall(f.read())
    except OSError:
        return None
    return found[-1] if found else None


def show_progress(fuzz_build, running, finished):
    """Every PROGRESS_SECONDS until `finished` is set, one line per target that runs: how far it is."""
    while not finished.wait(PROGRESS_SECONDS):
        for target in sorted(running.copy()):
            status = latest_status(os.path.join(fuzz_build, target + '.log'))
            if status:
                execs, cov, ft, per_second = status
                say('%s: %s executions, cov %s, ft %s, %s/s' % (target, execs, cov, ft, per_second))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--seconds', type=int, default=60, help='per fuzz target, and for the random runs')
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'), help='the normal build (pcsim, DOS programs)')
    parser.add_argument('--fuzz-build', default=os.path.join(ROOT, 'build-fuzz'))
    parser.add_argument('--jobs', type=int, default=min(len(targets()), os.cpu_count() or 1))
    parser.add_argument('--only', help='one target, and no random runs')
    parser.add_argument('--no-random-runs', action='store_true', help='the fuzz targets alone')
    opts = parser.parse_args()
    # The pcsim targets work in a folder of their own while an input runs: every path stays absolute.
    opts.build, opts.fuzz_build = os.path.abspath(opts.build), os.path.abspath(opts.fuzz_build)
    if not shutil.which('clang++'):
        print('run_fuzz: clang++ is missing (make setup installs it)', file=sys.stderr)
        return 1
    build(opts.fuzz_build)
    names = [opts.only] if opts.only else targets()
    running, finished = set(), threading.Event()
    progress = threading.Thread(target=show_progress, args=(opts.fuzz_build, running, finished), daemon=True)
    progress.start()
    with ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        results = list(pool.map(lambda t: fuzz_one(opts.fuzz_build, t, opts.seconds, running), names))
    finished.set()
    progress.join()
    failed = False
    print('%-30s %12s %9s %6s %7s  %s' % ('target', 'executions', 'exec/s', 'cov', 'ft', 'fault'))
    for r in results:
        print('%-30s %12d %9d %6d %7d  %s' % (r['target'], r['execs'], r['per_second'], r['cov'], r['ft'],
                                              r['fault'] or 'none'))
        if r['artifact']:
            print('%30s input: %s' % ('', r['artifact']))
        failed |= bool(r['fault'])
    if not opts.only and not opts.no_random_runs:
        random_runs = [sys.executable, os.path.join(HERE, 'random_runs.py'),
                       '--pcsim', os.path.join(opts.build, 'bin', 'pcsim'), '--dos', os.path.join(opts.build, 'dos'),
                       '--seconds', str(opts.seconds), '--seed', str(os.getpid()),
                       '--keep', os.path.join(opts.fuzz_build, 'random-run-failures')]
        failed |= subprocess.run(random_runs).returncode != 0
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
