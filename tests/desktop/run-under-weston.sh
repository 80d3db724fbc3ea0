#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs window tests of test_ui on Qt's Wayland platform inside a headless weston (pixman
# renderer), as an unprivileged user when run as root. $2 is the gtest filter. Exits 77
# (skipped, said on the output) only when weston or Qt's Wayland platform is missing.
set -euo pipefail
source "$(dirname "$0")/live-desktop.sh"
live_skip_without weston weston "the window tests under Wayland"
if ! find /usr/lib -path '*qt6/plugins/platforms/libqwayland-generic.so' | grep -q .; then
  echo "SKIPPED: Qt's Wayland platform is not installed (Debian package qt6-wayland); the window tests under Wayland did not run"
  exit 77
fi

env -i PATH="$PATH" HOME="$live_runtime/home" XDG_RUNTIME_DIR="$live_runtime" \
  "${live_run_as[@]}" weston --backend=headless-backend.so --use-pixman --socket=wayland-vexlo-weston \
  --width=1280 --height=800 --idle-time=0 >"$live_runtime/desktop.log" 2>&1 &
live_desktop_pid=$!
display=$(live_wait_for 'wayland-vexlo-weston')

env -i PATH="$PATH" XDG_RUNTIME_DIR="$live_runtime" TMPDIR="$live_runtime/tmp" WAYLAND_DISPLAY="$display" \
  VEXLO_UI_TEST_PLATFORM=wayland "${live_run_as[@]}" "$live_test_program" --gtest_filter="$2"
