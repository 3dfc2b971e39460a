#!/usr/bin/env python3
"""Medians and ratios of the step benchmarks from one travek5-bench JSON output.

    taskset -c 14 build/bench/travek5-bench --benchmark_repetitions=5 \\
        --benchmark_enable_random_interleaving=true --benchmark_format=json > speed.json
    bench/speed_ratios.py speed.json

Prints the median real time of every benchmark (ns) with its coefficient of variation, then
the ratios the speed targets are stated in.
"""
import json
import sys

RATIOS = [
    ("GravityStep/fast/8", "DividerLimit/sqrt_2div/64", "8-body step, c = 300000, against the divider limit"),
    ("GravityStepInstant/fast/8", "DividerLimit/sqrt_div/64", "8-body step, c = 0, against the divider limit"),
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
]


def main(path):
    with open(path) as f:
        data = json.load(f)
    median, cv = {}, {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "aggregate":
            continue
        unit = {"ns": 1, "us": 1e3, "ms": 1e6}[b.get("time_unit", "ns")]
        if b["aggregate_name"] == "median":
            median[b["run_name"]] = b["real_time"] * unit
        elif b["aggregate_name"] == "cv":
            cv[b["run_name"]] = b["real_time"]
    ctx = data.get("context", {})
    print(f"# {ctx.get('date', '')}  load average {ctx.get('load_avg', '')}")
    for name, t in median.items():
        print(f"{name:36s} {t:10.1f} ns   cv {100 * cv.get(name, 0):5.1f} %")
    print()
    for a, b, what in RATIOS:
        if a in median and b in median:
            print(f"{a} / {b} = {median[a] / median[b]:.3f}   ({what})")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/dev/stdin")
