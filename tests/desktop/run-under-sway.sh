#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the sway tests of test_desktop_live inside a headless sway (WLR_BACKENDS=headless,
# pixman renderer) with a private runtime folder, as an unprivileged user when run as root.
# WAYLAND_DISPLAY is a full path: the tests give themselves a runtime folder of their own.
# Exits 77 (skipped, said on the output) only when sway is not installed.
set -euo pipefail
source "$(dirname "$0")/live-desktop.sh"
live_skip_without sway sway "the wlroots focus test"

printf 'default_border none\n' >"$live_runtime/config"
env -i PATH="$PATH" HOME="$live_runtime/home" XDG_RUNTIME_DIR="$live_runtime" WLR_BACKENDS=headless \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  "${live_run_as[@]}" sway --config "$live_runtime/config" >"$live_runtime/desktop.log" 2>&1 &
live_desktop_pid=$!
socket=$(live_wait_for 'sway-ipc.*.sock')
display=$(live_wait_for 'wayland-*')

env -i PATH="$PATH" XDG_RUNTIME_DIR="$live_runtime" TMPDIR="$live_runtime/tmp" SWAYSOCK="$socket" \
  WAYLAND_DISPLAY="$display" VEXLO_LIVE_DESKTOP=sway \
  "${live_run_as[@]}" "$live_test_program" --gtest_filter='Sway.*'
