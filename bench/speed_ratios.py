#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Medians and ratios of the step benchmarks, of process start-up and of a short sweep.

    taskset -c 14 build/bench/travek5-bench --benchmark_repetitions=5 \\
        --benchmark_enable_random_interleaving=true --benchmark_format=json > speed.json
    bench/speed_ratios.py speed.json

prints the median real time of every benchmark (ns) with its coefficient of variation, then
the ratios the speed targets are stated in.

    taskset -c 14 bench/speed_ratios.py --startup build [--baseline OTHER/build] [--runs 200]

times the start of processes, each started directly (no shell) and waited for: the do-nothing
C++ program build/bench/travek5-do-nothing (the floor), `travek5-cli --version`, and a
1-revolution `exec` of sub test 7 (the Sun and Mercury, dt 500 s) from a fresh start (its
records, log and database removed before each run, outside the timed part). The programs take
turns, one run each per round, so that a load that changes slowly weighs on all alike. It
prints the median wall time of each and its ratio to the floor, and with --baseline the same
for the other build's travek5-cli and the ratios of the two.

    taskset -c 14 bench/speed_ratios.py --sweep build [--baseline OTHER/build] [--rounds 3]

runs a 48-point local sweep of 2-revolution points (sub test 7, 48 speeds of gravity, one
process at a time) in fresh folders and prints its points per second (median of the rounds,
the builds taking turns), with --baseline also the other build's and the ratio.

    bench/speed_ratios.py --plot build [--baseline OTHER/build] [--points 500,4000,100000]

draws `travek5-cli plot --sweep --x c --series v` of made-up summaries of that many points
(apsidal rates with standard errors against c, the points spread over four drift speeds v,
one line each) into a 1200 x 900 PNG and prints the wall time and the peak memory of each
(with --baseline for the other build as well, which must know --series: a build that draws
each error bar as a series of its own takes minutes from a few thousand points, so give it
short lists).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RATIOS = [
    ("GravityStep/fast/8", "DividerLimit/sqrt_2div/64", "8-body step, c = 300000, against the divider limit"),
    ("GravityStepInstant/fast/8", "DividerLimit/sqrt_div/64", "8-body step, c = 0, against 64 square roots and divisions"),
    ("GravityStepInstant/fast/8", "DividerLimit/sqrt28_div/64", "8-body step, c = 0, against its divider limit: 28 square roots, 64 divisions"),
    ("RunLoop/test1", "PlainStep/2", "test 1 step loop against the plain 2-body step"),
    ("RunLoop/test1_steponly", "PlainStep/2", "test 1 bare step against the plain 2-body step"),
    ("RunLoop/test7", "RunLoop/test7_steponly", "test 7 step loop against its bare step"),
    ("RunLoop/test7_disp10", "RunLoop/test7", "test 7 with --disp 10 against --disp 1000"),
    ("GravityStep/reference/8", "GravityStep/fast/8", "plain reference against the fast step, c = 300000"),
    ("GravityStepInstant/reference/8", "GravityStepInstant/fast/8", "plain reference against the fast step, c = 0"),
    ("WhRevolution/old400/2", "WhRevolution/wh48/2", "finite-c difference per revolution, steps: old at 400 s against wh at 48, 2 bodies"),
    ("WhRevolution/old400/8", "WhRevolution/wh48/8", "the same, 8 bodies"),
    ("RunRevolution/test1/old400", "RunRevolution/test1/wh48", "the same through the whole step loop, test 1"),
    ("RunRevolution/test7/old400", "RunRevolution/test7/wh48", "the same through the whole step loop, test 7"),
    ("RunLog/line_reopened", "RunLog/line_kept", "a run log line: opened, written, closed against kept open"),
]


def step_ratios(path):
    with open(path) as f:
        data = json.load(f)
    median, cv, single = {}, {}, {}
    for b in data["benchmarks"]:
        unit = {"ns": 1, "us": 1e3, "ms": 1e6}[b.get("time_unit", "ns")]
        if b.get("run_type") != "aggregate":
            # A run without repetitions has no aggregates: its one time stands for the median.
            single.setdefault(b.get("run_name", b["name"]), b["real_time"] * unit)
            continue
        if b["aggregate_name"] == "median":
            median[b["run_name"]] = b["real_time"] * unit
        elif b["aggregate_name"] == "cv":
            cv[b["run_name"]] = b["real_time"]
    if not median:
        median = single
    ctx = data.get("context", {})
    print(f"# {ctx.get('date', '')}  load average {ctx.get('load_avg', '')}")
    for name, t in median.items():
        print(f"{name:36s} {t:10.1f} ns   cv {100 * cv.get(name, 0):5.1f} %")
    print()
    for a, b, what in RATIOS:
        if a in median and b in median:
            print(f"{a} / {b} = {median[a] / median[b]:.3f}   ({what})")


def wall(argv):
    """Wall time (s) of one process started directly and waited for; its output discarded."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                           (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"speed_ratios: {' '.join(argv)} failed")
    return elapsed


def program(build, name):
    path = os.path.join(os.path.abspath(build), name)
    if not os.access(path, os.X_OK):
        sys.exit(f"speed_ratios: no program {path} (build it first)")
    return path


class OneRevolution:
    """A stored command of sub test 7 for one revolution, executed from a fresh start."""

    KEEP = ("EPHEM7.DB", "EPHEM1.DB", "TRAVEK5X.CM7", "TRAVEK5X.LK7")

    def __init__(self, cli, work):
        self.folder = tempfile.mkdtemp(dir=work)
        subprocess.run([cli, "create", "--subtest", "7", "--dt", "500", "--end", "1",
                        "--dir", self.folder], check=True, capture_output=True)
        self.argv = [cli, "exec", "--subtest", "7", "--dir", self.folder]

    def fresh(self):
        for name in os.listdir(self.folder):
            if name not in self.KEEP:
                os.remove(os.path.join(self.folder, name))


def startup(args):
    nothing = program(args.startup, "bench/travek5-do-nothing")
    builds = [("this", program(args.startup, "travek5-cli"))]
    if args.baseline:
        builds.append(("baseline", program(args.baseline, "travek5-cli")))
    work = tempfile.mkdtemp(prefix="travek5-startup.")
    try:
        cases = [("do-nothing", [nothing], None)]
        for name, cli in builds:
            cases.append((f"{name} --version", [cli, "--version"], None))
            run = OneRevolution(cli, work)
            cases.append((f"{name} exec 1 rev", run.argv, run))
        times = {name: [] for name, _, _ in cases}
        for _ in range(args.runs):
            for name, argv, run in cases:
                if run:
                    run.fresh()
                times[name].append(wall(argv))
    finally:
        shutil.rmtree(work)
    median = {name: statistics.median(t) for name, t in times.items()}
    floor = median["do-nothing"]
    print(f"# {args.runs} runs each, medians; load average {os.getloadavg()[0]:.2f}")
    for name, t in median.items():
        print(f"{name:28s} {1e3 * t:8.2f} ms   {t / floor:6.2f} x do-nothing")
    if args.baseline:
        for what in ("--version", "exec 1 rev"):
            a, b = median[f"baseline {what}"], median[f"this {what}"]
            print(f"baseline / this, {what}: {a / b:.2f}")


def sweep_rate(cli, work):
    folder = tempfile.mkdtemp(dir=work)
    speeds = ",".join(str(100000 + 5000 * k) for k in range(48))
    start = time.perf_counter()
    subprocess.run([cli, "sweep", "--out", os.path.join(folder, "s"), "--jobs", "1",
                    "--subtest", "7", "--dt", "500", "--end", "2", "--c", speeds],
                   check=True, capture_output=True)
    return 48 / (time.perf_counter() - start)


def sweep(args):
    builds = [("this", program(args.sweep, "travek5-cli"))]
    if args.baseline:
        builds.append(("baseline", program(args.baseline, "travek5-cli")))
    work = tempfile.mkdtemp(prefix="travek5-sweep.")
    rates = {name: [] for name, _ in builds}
    try:
        for _ in range(args.rounds):
            for name, cli in builds:
                rates[name].append(sweep_rate(cli, work))
    finally:
        shutil.rmtree(work)
    print(f"# 48-point sweep of 2-revolution points, --jobs 1, {args.rounds} rounds; "
          f"load average {os.getloadavg()[0]:.2f}")
    for name, r in rates.items():
        print(f"{name:10s} {statistics.median(r):8.1f} points/s   ({', '.join(f'{x:.1f}' for x in r)})")
    if args.baseline:
        print(f"this / baseline: {statistics.median(rates['this']) / statistics.median(rates['baseline']):.2f}")


def plot_summary(folder, points):
    """A sweep summary of `points` rows: rates falling with c, standard errors of about 1, the
    rows in turn at drift speeds v of 5, 10, 15 and 20 km/s (every c once)."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "summary.csv"), "w") as f:
        f.write("status,c,v,rate_arcsec_per_century,rate_stderr_arcsec_per_century,"
                "varpi_rate_arcsec_per_century,varpi_rate_stderr_arcsec_per_century\n")
        for k in range(points):
            c = 1000 + 299000 * k / max(points - 1, 1)
            v = 5 * (1 + k % 4)
            rate = 40 * (1000 / c) ** 2 + v / 10 + 0.3 * ((k * 7919) % 101 - 50) / 50
            f.write(f"done,{c:.9g},{v},{rate:.6g},{0.5 + (k % 13) / 13:.3g},{rate + 0.2:.6g},"
                    f"{0.3 + (k % 7) / 14:.3g}\n")


def plot_cost(cli, folder):
    """Wall time (s) and peak memory (MB) of one plot --sweep."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    argv = [cli, "plot", "--sweep", folder, "--x", "c", "--series", "v",
            "--out", os.path.join(folder, "rates.png")]
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                           (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"speed_ratios: {' '.join(argv)} failed")
    return elapsed, usage.ru_maxrss / 1024


def plot(args):
    builds = [("this", program(args.plot, "travek5-cli"))]
    if args.baseline:
        builds.append(("baseline", program(args.baseline, "travek5-cli")))
    work = tempfile.mkdtemp(prefix="travek5-plot.")
    try:
        print(f"# plot --sweep --x c --series v (4 lines) into 1200 x 900 PNG; load average {os.getloadavg()[0]:.2f}")
        for points in (int(p) for p in args.points.split(",")):
            folder = os.path.join(work, f"s{points}")
            plot_summary(folder, points)
            for name, cli in builds:
                t, mb = plot_cost(cli, folder)
                print(f"{name:10s} {points:7d} points  {t:8.2f} s  {mb:8.0f} MB")
    finally:
        shutil.rmtree(work)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("json", nargs="?", default="/dev/stdin", help="travek5-bench JSON output")
    parser.add_argument("--startup", metavar="BUILD", help="time process start-up in BUILD")
    parser.add_argument("--sweep", metavar="BUILD", help="time a 48-point short sweep in BUILD")
    parser.add_argument("--plot", metavar="BUILD", help="time plot --sweep of large sweeps in BUILD")
    parser.add_argument("--points", default="500,4000,100000", help="points of the plotted sweeps")
    parser.add_argument("--baseline", metavar="BUILD", help="another build to compare with")
    parser.add_argument("--runs", type=int, default=200, help="start-up runs of each program")
    parser.add_argument("--rounds", type=int, default=3, help="sweeps of each build")
    args = parser.parse_args()
    if args.startup:
        startup(args)
    elif args.sweep:
        sweep(args)
    elif args.plot:
        plot(args)
    else:
        step_ratios(args.json)


if __name__ == "__main__":
    main()
