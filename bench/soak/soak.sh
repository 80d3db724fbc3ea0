#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The reliability soak: the window under a virtual X server on a simulated keyboard, a
# vexloctl loop beside it, a lighting program streaming per-key colours through `vexloctl
# serve`, and the keyboard unplugged and plugged again every UNPLUG seconds. Prints the
# resident memory (RSS, kB) and open file descriptors of the window, the server and the
# simulator every REPORT seconds, and at the end each one's growth per minute.
#
#   bench/soak/soak.sh [--build DIR] [--minutes N] [--report SECONDS] [--unplug SECONDS]
#
# Defaults: build/, 20 minutes, a report every 60 s, an unplug every 30 s. Needs Xvfb, node
# and the openrgb-sdk package the build installs for the SDK tests (build/npm-openrgb-sdk).
set -u
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../../build"
minutes=20
report=60
unplug=30
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --report) report=$2; shift 2 ;;
    --unplug) unplug=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--minutes N] [--report SECONDS] [--unplug SECONDS]" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
window_program="$build/src/ui/vexlo"
ctl="$build/src/cli/vexloctl"
simulator="$build/src/sim/tools/vexlo-sim"
for program in "$window_program" "$ctl" "$simulator"; do
  [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 2; }
done
modules="$build/npm-openrgb-sdk/node_modules"
[ -d "$modules/openrgb-sdk" ] || { echo "$modules/openrgb-sdk is missing: build test_sdk first" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/vexlo-soak-XXXXXX)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime" VEXLO_HIDRAW_ROOT="$work/hidraw"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pids=()
stop() {
  # Only what this script started, newest first.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

"$simulator" serve --root "$VEXLO_HIDRAW_ROOT" --state "$work/keyboard.mem" >"$work/sim.log" 2>&1 &
sim=$!; pids+=("$sim")
for _ in $(seq 100); do [ -e "$VEXLO_HIDRAW_ROOT/dev" ] && break; sleep 0.1; done

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=("$!")
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$window_program" >"$work/window.log" 2>&1 &
window=$!; pids+=("$window")

port=$((20000 + RANDOM % 20000))
"$ctl" serve --port "$port" >"$work/serve.log" 2>&1 &
server=$!; pids+=("$server")

NODE_PATH="$modules" node "$here/stream-client.js" "$port" 50 >"$work/client.log" 2>&1 &
client=$!; pids+=("$client")

# vexloctl beside the window: read, switch profiles, assign and undo, as a user's scripts do.
(
  n=0
  while :; do
    "$ctl" status >/dev/null 2>&1
    "$ctl" profile $((n % 3 + 1)) >/dev/null 2>&1
    "$ctl" keys >/dev/null 2>&1
    "$ctl" assign F12 key:F11 >/dev/null 2>&1
    "$ctl" assign F12 default >/dev/null 2>&1
    n=$((n + 1))
    echo "$n" >"$work/ctl-runs"
  done
) &
pids+=("$!")

(
  while sleep "$unplug"; do
    "$simulator" ctl --root "$VEXLO_HIDRAW_ROOT" unplug >/dev/null 2>&1
    sleep 2
    "$simulator" ctl --root "$VEXLO_HIDRAW_ROOT" plug >/dev/null 2>&1
    echo x >>"$work/unplugs"
  done
) &
pids+=("$!")

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
fds() { ls "/proc/$1/fd" 2>/dev/null | wc -l; }
alive() { kill -0 "$1" 2>/dev/null && echo up || echo GONE; }

printf '%6s  %-26s  %-26s  %-26s  %5s  %5s\n' minute "window rss/fds" "server rss/fds" "simulator rss/fds" ctl unplug
declare -A first last
start=$(date +%s)
end=$((start + minutes * 60))
while :; do
  now=$(date +%s)
  elapsed=$((now - start))
  row=$(printf '%6.1f' "$(echo "$elapsed / 60" | bc -l)")
  for name in window server sim; do
    pid=${!name}
    r=$(rss "$pid"); f=$(fds "$pid")
    # Growth is counted from the first report after a minute: the start is no leak.
    [ -z "${first[$name]:-}" ] && [ "$elapsed" -ge 60 ] && { first[$name]=$r; since=$elapsed; }
    last[$name]=$r
    row+=$(printf '  %-26s' "$r kB / $f fds ($(alive "$pid"))")
  done
  row+=$(printf '  %5s  %5s' "$(cat "$work/ctl-runs" 2>/dev/null || echo 0)" "$(cat "$work/unplugs" 2>/dev/null | wc -l)")
  echo "$row"
  [ "$now" -ge "$end" ] && break
  sleep $((report < end - now ? report : end - now))
done

span=$((elapsed - ${since:-0}))
echo "growth per minute over the last $(echo "$span / 60" | bc -l | cut -c1-5) minutes:"
for name in window server sim; do
  first[$name]=${first[$name]:-${last[$name]}}
  growth=$(echo "(${last[$name]} - ${first[$name]}) * 60 / ($span + 1)" | bc -l | cut -c1-7)
  echo "  $name: ${first[$name]} kB -> ${last[$name]} kB ($growth kB/min)"
done
kill -TERM "$client" 2>/dev/null; wait "$client" 2>/dev/null
echo "lighting client: $(tail -n 1 "$work/client.log")"
