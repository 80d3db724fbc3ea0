#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# run-under-gnome-shell.sh TEST_PROGRAM EXTENSIONS_DIR
# Runs the GNOME Shell tests of test_desktop_live inside a headless GNOME Shell
# (gnome-shell --headless, settings in memory) on a private session bus (and a private bus
# standing in for the system bus), as an unprivileged user when run as root, with the built
# extension in the format this shell loads (EXTENSIONS_DIR/43 or /45) installed in the private
# home and enabled through the shell's extensions interface. A headless shell starts in the
# Activities overview, where no window has the focus: the overview is closed (the shell's
# OverviewActive property) before the tests open windows. No Xwayland (--no-x11): the test
# windows are Wayland clients, and Xwayland needs a /tmp/.X11-unix the user can write. Exits 77 (skipped, said on the
# output) only when gnome-shell is not installed.
set -euo pipefail
source "$(dirname "$0")/live-desktop.sh"
live_skip_without gnome-shell gnome-shell "the GNOME Shell extension test"

uuid=vexlo-focus@vexlo.github.io
built=$2
format=45
major=$(gnome-shell --version | sed -n 's/^[^0-9]*\([0-9][0-9]*\)\..*/\1/p')
[ -n "$major" ] && [ "$major" -lt 45 ] && format=43
echo "GNOME Shell $major: the extension form made for GNOME Shell $format"
extensions="$live_runtime/home/.local/share/gnome-shell/extensions"
mkdir -p "$extensions"
cp -r "$built/$format/$uuid" "$extensions/"
[ "$(id -u)" -eq 0 ] && chown -R nobody "$live_runtime/home"

env -i PATH="$PATH" HOME="$live_runtime/home" XDG_RUNTIME_DIR="$live_runtime" TMPDIR="$live_runtime/tmp" \
  GSETTINGS_BACKEND=memory UUID="$uuid" TEST_PROGRAM="$live_test_program" \
  "${live_run_as[@]}" dbus-run-session -- bash -c '
    # GNOME Shell asks logind on the system bus; a bus of its own stands in for it here.
    DBUS_SYSTEM_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=2 \
      2>"$XDG_RUNTIME_DIR/system-bus.pid" | head -n1)
    export DBUS_SYSTEM_BUS_ADDRESS
    trap "kill \$(cat \"\$XDG_RUNTIME_DIR/system-bus.pid\") 2>/dev/null" EXIT
    gnome-shell --wayland --no-x11 --headless --virtual-monitor 1024x768 --wayland-display wayland-vexlo-gnome \
      >"$XDG_RUNTIME_DIR/desktop.log" 2>&1 &
    shell_pid=$!
    shell() {
      gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method "org.gnome.Shell.Extensions.$1" "$UUID" 2>/dev/null
    }
    enabled=
    for _ in $(seq 300); do
      kill -0 $shell_pid 2>/dev/null || { echo "FAILED: gnome-shell ended at start:"; cat "$XDG_RUNTIME_DIR/desktop.log"; exit 1; }
      if shell GetExtensionInfo | grep -q "uuid"; then
        shell EnableExtension >/dev/null
        # GNOME Shell state 1 is ENABLED.
        if shell GetExtensionInfo | grep -q "'"'"'state'"'"': <1.0>"; then enabled=1; break; fi
      fi
      sleep 0.2
    done
    if [ -z "$enabled" ]; then
      echo "FAILED: gnome-shell did not enable the extension:"; shell GetExtensionInfo
      tail -n 40 "$XDG_RUNTIME_DIR/desktop.log"; kill $shell_pid; exit 1
    fi
    # The overview a headless shell starts in holds the focus away from every window.
    overview() {
      gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.$1 org.gnome.Shell OverviewActive ${2:+"$2"} 2>&1
    }
    # The shell may report the overview as shown until its first window maps.
    overview Set "<false>" >/dev/null
    for _ in $(seq 50); do
      overview Get | grep -q "<false>" && break
      sleep 0.1
    done
    echo "overview active: $(overview Get)"
    WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/wayland-vexlo-gnome" VEXLO_LIVE_DESKTOP=gnome-shell "$TEST_PROGRAM" \
      --gtest_filter="GnomeShell.*"
    status=$?
    kill $shell_pid; wait $shell_pid 2>/dev/null
    [ $status -eq 0 ] || { echo "gnome-shell log:"; tail -n 40 "$XDG_RUNTIME_DIR/desktop.log"; }
    exit $status'
