#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the KWin tests of test_desktop_live inside a headless KWin (kwin_wayland --virtual)
# on a private session bus, as an unprivileged user when run as root: the program loads its
# KWin script through KWin's scripting interface and the script reports activated windows.
# Exits 77 (skipped, said on the output) only when kwin_wayland is not installed.
set -euo pipefail
source "$(dirname "$0")/live-desktop.sh"
live_skip_without kwin_wayland kwin-wayland "the KWin script test"

# kwin_wayland carries a file capability; where the system forbids running such files
# (containers without it), a copy without the capability runs the same.
kwin=$(command -v kwin_wayland)
if ! "${live_run_as[@]}" "$kwin" --version >/dev/null 2>&1; then
  cp "$kwin" "$live_runtime/kwin_wayland"
  kwin="$live_runtime/kwin_wayland"
  [ "$(id -u)" -eq 0 ] && chown nobody "$kwin"
fi

env -i PATH="$PATH" HOME="$live_runtime/home" XDG_RUNTIME_DIR="$live_runtime" TMPDIR="$live_runtime/tmp" \
  KWIN="$kwin" TEST_PROGRAM="$live_test_program" \
  "${live_run_as[@]}" dbus-run-session -- bash -c '
    "$KWIN" --virtual --no-lockscreen --no-global-shortcuts --socket wayland-vexlo-kwin >"$XDG_RUNTIME_DIR/desktop.log" 2>&1 &
    kwin_pid=$!
    for _ in $(seq 300); do
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.kde.KWin 2>/dev/null | grep -q "boolean true" && [ -S "$XDG_RUNTIME_DIR/wayland-vexlo-kwin" ] && break
      kill -0 $kwin_pid 2>/dev/null || { echo "FAILED: kwin_wayland ended at start:"; cat "$XDG_RUNTIME_DIR/desktop.log"; exit 1; }
      sleep 0.1
    done
    WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/wayland-vexlo-kwin" VEXLO_LIVE_DESKTOP=kwin "$TEST_PROGRAM" --gtest_filter="KWin.*"
    status=$?
    kill $kwin_pid; wait $kwin_pid 2>/dev/null
    [ $status -eq 0 ] || { echo "kwin_wayland log:"; tail -n 40 "$XDG_RUNTIME_DIR/desktop.log"; }
    exit $status'
