#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Throughput of a local sweep on 1 and on N processes: the same 12-point sweep (Sun and
# Mercury, c = 300000 km/s, twelve drift directions) run with --jobs 1 and with --jobs N in
# fresh folders, wall time of each, and the ratio of throughputs. The points share no file, so
# on N free cores the ratio should come close to N (the goal: at least 9 for 12 on 12).
#
#   bench/sweep_scaling.sh [TRAVEK5_CLI] [JOBS] [END] [SAVE]
#
# TRAVEK5_CLI: the program (standard build/travek5-cli); JOBS: processes of the parallel run
# (standard 12); END: revolutions of Mercury per point (standard 300, about 2 s a point on a
# 2.45 GHz Zen 3 core); SAVE: the save condition (standard 1: a record at every revolution, as
# the preset writes them; the snapshot follows about once a second). The load average before
# and after is printed with the figures: other work on the machine takes cores from the
# parallel run.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build/travek5-cli}
jobs=${2:-12}
end=${3:-300}
save=${4:-1}
[[ -x $cli ]] || { echo "sweep_scaling: $cli is not built (cmake --build build)" >&2; exit 1; }
cli=$(realpath "$cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/travek5-sweep-scaling.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
phis=0,30,60,90,120,150,180,210,240,270,300,330
points=(--test 1 --planet 1 --c 300000 --v 10 --phi "$phis" --dt 100 --end "$end" --save "$save")

# Wall time of one sweep, in seconds.
timed_sweep() {
  local dir=$1 n=$2 start stop
  start=$(date +%s.%N)
  "$cli" sweep --out "$dir" "${points[@]}" --jobs "$n" >/dev/null 2>"$dir.log" ||
    { cat "$dir.log" >&2; exit 1; }
  stop=$(date +%s.%N)
  awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.3f", b - a }'
}

echo "machine: $(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
serial=$(timed_sweep "$work/serial" 1)
parallel=$(timed_sweep "$work/parallel" "$jobs")
# Both sweeps computed the same points: the same records (written with SAVE > 0) and the same
# final snapshot (written always); a file one sweep wrote and the other did not differs too.
for point in "$work"/serial/p*/; do
  name=$(basename "$point")
  compared=0
  for file in TRAVEK5X.OU7 TRAVEK5X.DB7; do
    [[ -e $point/$file || -e $work/parallel/$name/$file ]] || continue
    cmp -s "$point/$file" "$work/parallel/$name/$file" ||
      { echo "sweep_scaling: $name/$file differs between the two sweeps" >&2; exit 1; }
    compared=$((compared + 1))
  done
  ((compared > 0)) || { echo "sweep_scaling: $name wrote neither records nor a snapshot" >&2; exit 1; }
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '12 points, %s revolutions each (save %s): --jobs 1 %.2f s, --jobs %s %.2f s, throughput ratio %.2f\n' \
  "$end" "$save" "$serial" "$jobs" "$parallel" "$(awk -v a="$serial" -v b="$parallel" 'BEGIN { print a / b }')"
