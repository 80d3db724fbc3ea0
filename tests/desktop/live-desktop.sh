# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the run-under-*.sh scripts: a private runtime folder, and the user the desktop
# and the tests run as (desktops refuse root, and CI runs as root: there "nobody", keeping
# the private HOME and runtime folder given).
live_test_program=$1
live_run_as=()
if [ "$(id -u)" -eq 0 ]; then
  live_run_as=(runuser -m -u nobody --)
fi
live_runtime=$(mktemp -d "${TMPDIR:-/tmp}/vexlo-desktop-XXXXXX")
mkdir -p "$live_runtime/tmp" "$live_runtime/home"
[ "$(id -u)" -eq 0 ] && chown -R nobody "$live_runtime"
chmod 700 "$live_runtime"
live_desktop_pid=
live_cleanup() {
  if [ -n "$live_desktop_pid" ]; then
    kill "$live_desktop_pid" 2>/dev/null || true
    wait "$live_desktop_pid" 2>/dev/null || true
  fi
  rm -rf "$live_runtime"
}
trap live_cleanup EXIT

# live_skip_without PROGRAM PACKAGE WHAT: exits 77 saying so when PROGRAM is missing.
live_skip_without() {
  if ! command -v "$1" >/dev/null; then
    echo "SKIPPED: $1 is not installed (Debian package $2); $3 did not run"
    exit 77
  fi
}

# live_wait_for NAME-PATTERN: waits (at most 30 s) for a file of the runtime folder while
# the desktop runs; prints its path. Fails with the desktop's log otherwise.
live_wait_for() {
  local found
  for _ in $(seq 300); do
    found=$(find "$live_runtime" -maxdepth 1 -name "$1" ! -name '*.lock' 2>/dev/null | head -n1)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    if ! kill -0 "$live_desktop_pid" 2>/dev/null; then
      echo "FAILED: the desktop ended at start:" >&2
      cat "$live_runtime/desktop.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "FAILED: the desktop did not open $1 in time:" >&2
  cat "$live_runtime/desktop.log" >&2
  exit 1
}
