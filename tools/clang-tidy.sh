#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# clang-tidy with the checks of .clang-tidy (every warning an error) over the source folders
# listed below, using the compile commands of a configured build folder (default build/, which
# ./test.sh makes). Findings in headers count for the folder of the header, so a header of a
# folder not yet listed is not judged through a listed folder's files. The folders not listed
# still have findings; listing one, once it is clean, is one line here. The compiler's own
# warnings are GCC's to judge (-Werror in CI builds): clang is told to ignore GCC's warning
# options it does not know and to leave its own warnings as warnings, which .clang-tidy hides.
#   tools/clang-tidy.sh [BUILD_FOLDER]     (TRAVEK5_TIDY_JOBS parallel runs, default nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(
  src/platform
  src/state
  src/setup
  src/ui
  src/files
  src/figures
  src/studies
  src/cli
  src/app
  src/qt
  src/sim
  src/python
  tests/platform
  tests/state
  tests/setup
  tests/support
  tests/ui
  tests/qt
  tests/physics
  tests/files
  tests/figures
  tests/studies
  tests/sweep
  tests/sim
)
build="${1:-build}"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tools/clang-tidy.sh: no $build/compile_commands.json; configure first (cmake --preset release)" >&2
  exit 2
fi
filter="$(IFS='|'; echo "/($(printf '%s' "${folders[*]}"))/")"
sources=()
for folder in "${folders[@]}"; do
  while IFS= read -r -d '' file; do sources+=("$file"); done \
    < <(find "$folder" -name '*.cpp' -print0 | sort -z)
done
[ ${#sources[@]} -eq 0 ] && exit 0
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "${TRAVEK5_TIDY_JOBS:-$(nproc)}" \
    clang-tidy -p "$build" --quiet --header-filter="$filter" \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error
echo "clang-tidy: no findings in ${folders[*]}"
