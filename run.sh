#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target travek5 travek5-cli
exec build/travek5 "$@"
