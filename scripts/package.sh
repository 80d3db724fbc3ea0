#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package in build-package/ (a release build for the prefix /usr) and
# prints its path. Install it with: sudo apt install ./build-package/vexlo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vexlo_install_deps

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVEXLO_BENCH=OFF -DVEXLO_INSTALL_AUTOSTART=ON
cmake --build build-package -j "$(nproc)"
(cd build-package && cpack -G DEB)
ls "$PWD"/build-package/vexlo_*.deb
