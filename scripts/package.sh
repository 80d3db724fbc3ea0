#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package in build-package/ (a release build for the prefix /usr) and
# prints its path. Only what the package holds is built: the programs, manual pages,
# completions and changelog, not the tests. Install it with: sudo apt install ./build-package/vexlo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vexlo_install_deps

# cpack installs the build after building its "preinstall" target, which otherwise depends
# on every target: CMAKE_SKIP_INSTALL_ALL_DEPENDENCY leaves the tests unbuilt.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVEXLO_BENCH=OFF -DVEXLO_INSTALL_AUTOSTART=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build build-package -j "$(nproc)" --target vexlo_package_contents
(cd build-package && cpack -G DEB)
ls "$PWD"/build-package/vexlo_*.deb
