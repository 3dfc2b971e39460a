#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A sweep emitted for a scheduler gives what the same sweep run locally gives: the same
# revolution records and text logs byte for byte, and the same summary.
#
#   emitted_sweep_test.sh slurm|parallel TRAVEK5_CLI
#
# slurm: needs a reachable Slurm cluster (sinfo answers; tools/slurm-test-cluster.sh start makes
# one); parallel: needs GNU parallel. Without them the test is skipped (exit 77) with a message,
# unless TRAVEK5_REQUIRE_CLUSTER=1 (as in CI), which makes it a failure.
set -euo pipefail
mode=$1
cli=$2

skip() {
  if [[ ${TRAVEK5_REQUIRE_CLUSTER:-0} == 1 ]]; then
    echo "FAILED: $* (TRAVEK5_REQUIRE_CLUSTER=1 asks for this test to run)" >&2
    exit 1
  fi
  echo "SKIPPED: $*" >&2
  exit 77
}

case $mode in
  slurm)
    command -v sbatch >/dev/null || skip "no Slurm client (sbatch) installed"
    sinfo -h >/dev/null 2>&1 ||
      skip "no Slurm cluster reachable (SLURM_CONF=${SLURM_CONF:-unset}); start one with: eval \"\$(tools/slurm-test-cluster.sh start)\""
    ;;
  parallel)
    parallel --version 2>/dev/null | grep -q "GNU parallel" || skip "GNU parallel is not installed"
    ;;
  *)
    echo "usage: $0 slurm|parallel TRAVEK5_CLI" >&2
    exit 2
    ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/travek5-emitted-sweep.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
# A folder name with a blank, quotes and shell syntax: the emitted lines must keep it a name.
emitted="$work/emitted 'sweep' \$(touch INJECTED); \`touch INJECTED\`"
local_dir="$work/local"
points=(--test 1 --planet 1 --c 0,300000 --dt 100 --end 4)

"$cli" sweep --out "$emitted" "${points[@]}" --emit "$mode" >/dev/null
"$cli" sweep --out "$local_dir" "${points[@]}" --jobs 2 >/dev/null 2>&1

case $mode in
  slurm)
    # Run from a folder where a stray file would show.
    (cd "$work" && sbatch --wait --quiet "$emitted/sweep.sbatch")
    ;;
  parallel)
    (cd "$work" && parallel --halt now,fail=1 <"$emitted/jobs.txt")
    ;;
esac
"$cli" sweep collect "$emitted" >/dev/null

fail=0
if find "$work" -name INJECTED | grep -q .; then
  echo "FAILED: a folder name was run as shell syntax (INJECTED exists)" >&2
  fail=1
fi
for point in p001 p002; do
  for file in TRAVEK5X.OU7 TRAVEK5X.TX7; do
    if ! cmp -s "$emitted/$point/$file" "$local_dir/$point/$file"; then
      echo "FAILED: $point/$file differs between the $mode run and the local run" >&2
      fail=1
    fi
  done
  [[ -s $emitted/$point/TRAVEK5X.OU7 ]] || { echo "FAILED: $point has no records" >&2; fail=1; }
done
if ! cmp -s "$emitted/summary.csv" "$local_dir/summary.csv"; then
  echo "FAILED: summary.csv differs between the $mode run and the local run:" >&2
  diff "$emitted/summary.csv" "$local_dir/summary.csv" >&2 || true
  fail=1
fi
# The JSON names the sweep's own folder; everything else must agree.
if ! diff <(grep -v '"sweep":' "$emitted/summary.json") <(grep -v '"sweep":' "$local_dir/summary.json") >&2; then
  echo "FAILED: summary.json differs between the $mode run and the local run" >&2
  fail=1
fi
if [[ $(grep -c ',done,' "$emitted/summary.csv") != 2 ]]; then
  echo "FAILED: not every point of the $mode run is done:" >&2
  cat "$emitted/summary.csv" >&2
  fail=1
fi
[[ $fail == 0 ]] && echo "the $mode sweep equals the local sweep (records, logs and summary)"
exit $fail
