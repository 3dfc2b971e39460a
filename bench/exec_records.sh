#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What revolution records and their snapshots cost a command execution: `exec` of sub test 7
# (the Sun and Mercury) with a record at every revolution against the same command without
# records, each run from a fresh start (no records, no snapshot, no log).
#
#   bench/exec_records.sh [CLI] [REVOLUTIONS] [PAIRS]
#
# CLI: the travek5-cli to time (standard build/travek5-cli); REVOLUTIONS: the end condition
# (standard 200, about 2 s a run); PAIRS: timed pairs of runs (standard 15). The two commands
# run alternately, one pair after the other, so that a load that changes slowly on a shared
# machine weighs on both alike; the figure to read is the median of the pairs' ratios. The
# working folders are made under $TMPDIR (standard /tmp): put TMPDIR on the disk the results
# go to, since what records cost is mostly what that disk's fsync costs.
set -eu

cli=${1:-build/travek5-cli}
revolutions=${2:-200}
pairs=${3:-15}
case $cli in /*) ;; *) cli=$(pwd)/$cli ;; esac
[ -x "$cli" ] || { echo "exec_records.sh: no program $cli (build it first)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/travek5-exec-records.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# Sub test 7 with a time step of 50 s, a display refresh every 1000 steps and the end
# condition; `records` stores a record at every revolution, `plain` none.
for kind in records plain; do
  save=1
  [ "$kind" = plain ] && save=0
  mkdir "$work/$kind"
  "$cli" create --subtest 7 --dt 50 --disp 1000 --save "$save" --end "$revolutions" \
    --dir "$work/$kind/" >/dev/null
done

# Wall time of one execution from a fresh start, in seconds.
timed() {
  rm -f "$work/$1/TRAVEK5X.OU7" "$work/$1/TRAVEK5X.DB7" "$work/$1/TRAVEK5X.TX7"
  start=$(date +%s%N)
  "$cli" exec --subtest 7 --dir "$work/$1/" >/dev/null 2>"$work/$1.err" ||
    { cat "$work/$1.err" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$start $end" | awk '{ printf "%.6f\n", ($2 - $1) / 1e9 }'
}

timed records >/dev/null  # warm-up: the program and the ephemeris in the page cache
timed plain >/dev/null
: >"$work/pairs"
i=0
while [ "$i" -lt "$pairs" ]; do
  echo "$(timed records) $(timed plain)" >>"$work/pairs"
  i=$((i + 1))
done

# The records of the timed run must be there: one at the first aphelion (revolution 0) and one
# at every revolution after it.
bytes=$(wc -c <"$work/records/TRAVEK5X.OU7")
[ "$bytes" -eq $((188 * (revolutions + 1))) ] ||
  { echo "exec_records.sh: expected $((revolutions + 1)) records, found $bytes bytes" >&2; exit 1; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
records=$(awk '{ print $1 }' "$work/pairs" | median)
plain=$(awk '{ print $2 }' "$work/pairs" | median)
ratio=$(awk '{ print $1 / $2 }' "$work/pairs" | median)
awk -v r="$records" -v p="$plain" -v q="$ratio" -v n="$revolutions" -v k="$pairs" 'BEGIN {
  printf "exec of sub test 7, %d revolutions, %d pairs of runs (medians):\n", n, k
  printf "  a record every revolution  %.3f s\n  no records                 %.3f s\n", r, p
  printf "  ratio of the pairs         %.4f (%+.2f %%)\n", q, (q - 1) * 100
}'
