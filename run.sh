#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program in build/ and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
# travek5-installable: the programs and what cmake --install copies besides them (manual pages,
# the Python module).
cmake --build build --target travek5-installable
exec build/travek5 "$@"
