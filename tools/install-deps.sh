#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
# help2man makes the manual pages from the programs' --help; Qt Charts and Qt SVG draw the
# chart window and travek5-cli plot.
packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev qt6-base-dev qt6-charts-dev
  qt6-svg-dev libpng-dev help2man)
# The README's recipes read the programs' JSON outputs with python3.
packages+=(python3)
# The Python module (pybind11), its tables and charts, its tests and the example notebook.
packages+=(pybind11-dev python3-dev python3-numpy python3-pandas python3-matplotlib python3-pytest
  jupyter-nbconvert python3-ipykernel)
if [ "${TRAVEK5_GUI_TEST_TOOLS:-0}" = 1 ]; then packages+=(xvfb xauth); fi
# The formatting check and the static analysis of .ci/run.
if [ "${TRAVEK5_FORMAT_TOOLS:-0}" = 1 ]; then packages+=(clang-format clang-tidy); fi
# The tests of the desktop files and of the Debian package (cpack -G DEB, lintian) need these.
if [ "${TRAVEK5_PACKAGE_TOOLS:-0}" = 1 ]; then
  packages+=(desktop-file-utils appstream dpkg-dev file lintian)
fi
missing=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "Missing packages: ${missing[*]}. Install them as root (apt-get install ${missing[*]})." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
