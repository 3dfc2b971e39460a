#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What stepping through Python costs: Experiment.run() of a 20-revolution Mercury run (sub test
7, the Sun and Mercury, time step 50 s) against travek5-cli exec of the same command.

    PYTHONPATH=build/python bench/python_exec.py [CLI] [REVOLUTIONS] [PAIRS]

Each timed run starts afresh (no records, no snapshot, no log). The Python run is timed in the
process around run() alone; the exec is timed from outside, less the median of an exec of a
sub test that has reached its end condition (process start, program start, command and snapshot
read: what an exec costs besides its steps). The two alternate, one pair after the other, so
that a load that changes slowly on a shared machine weighs on both alike; the figure to read
is the median of the pairs' ratios.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import travek5

cli = sys.argv[1] if len(sys.argv) > 1 else travek5.cli_program()
revolutions = int(sys.argv[2]) if len(sys.argv) > 2 else 20
pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
options = dict(dt=50, disp=1000, save=1, end=revolutions)

work = tempfile.mkdtemp(prefix="travek5-python-exec-")
folders = {kind: os.path.join(work, kind) for kind in ("python", "cli", "done")}
experiments = {kind: travek5.Experiment(subtest=7, folder=folder, **options)
               for kind, folder in folders.items()}
for experiment in experiments.values():
    experiment.create()
experiments["done"].run()


def fresh(kind):
    for name in ("TRAVEK5X.OU7", "TRAVEK5X.DB7", "TRAVEK5X.TX7"):
        path = os.path.join(folders[kind], name)
        if os.path.exists(path):
            os.remove(path)


def exec_seconds(kind):
    start = time.perf_counter()
    subprocess.run([cli, "exec", "--subtest", "7", "--dir", folders[kind]], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def python_seconds():
    fresh("python")
    start = time.perf_counter()
    outcome = experiments["python"].run()
    seconds = time.perf_counter() - start
    assert outcome["finished"]
    return seconds


def cli_seconds():
    fresh("cli")
    return exec_seconds("cli")


python_seconds(), cli_seconds(), exec_seconds("done")  # warm-up
overhead = statistics.median(exec_seconds("done") for _ in range(pairs))
rows = []
for _ in range(pairs):
    a = python_seconds()
    b = cli_seconds() - overhead
    rows.append((a, b, a / b))
steps = experiments["python"].state()["steps"]
print(f"{revolutions} revolutions of Mercury, {steps:.0f} steps of 50 s, {pairs} pairs")
print(f"exec start-up and set-up (finished sub test): {overhead * 1e3:.2f} ms")
print(f"Experiment.run():          median {statistics.median(r[0] for r in rows):.4f} s")
print(f"travek5-cli exec (steps):  median {statistics.median(r[1] for r in rows):.4f} s")
ratios = sorted(r[2] for r in rows)
print(f"ratio Python / exec:       median {statistics.median(ratios):.4f} "
      f"(min {ratios[0]:.4f}, max {ratios[-1]:.4f})")
