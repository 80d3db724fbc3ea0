#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the pictures of the README, the user guide and the AppStream metainfo: starts
# `vexlo --simulate` under a virtual X server (Xvfb + openbox) with a private home folder,
# uses it with xdotool as a person would and writes one optimised PNG per window to
# docs/screenshots/: main-window, key-editor, macro-page, profile-manager, switching-rules.
#
#   scripts/screenshots.sh [--build DIR] [--out DIR] [--display :N]
#
# --build (or VEXLO_BUILD_DIR) is a configured and built tree, default build/ of this
# checkout (./run or ./test makes it). The window is English (LC_ALL=C.UTF-8) and runs on a
# fresh simulated keyboard, so the pictures do not depend on whoever runs the script. The
# home folder reads like a user's (/home/alex, where the profile manager shows its folder):
# a private mount namespace (unshare) lays an empty /home over the real one for the script's
# programs only; where none can be made, the temporary home shows and the script says so.
# Everything it starts and the temporary folder are removed on exit, also on failure.
set -euo pipefail

readonly kUserHome=/home/alex
if [ "${VEXLO_SCREENSHOTS_PRIVATE_HOME:-}" = "" ]; then
  if unshare --user --map-root-user --mount true 2>/dev/null; then
    exec unshare --user --map-root-user --mount env VEXLO_SCREENSHOTS_PRIVATE_HOME=1 "$0" "$@"
  fi
  echo "screenshots.sh: no private mount namespace here; the pictures show a temporary home folder" >&2
  export VEXLO_SCREENSHOTS_PRIVATE_HOME=0
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VEXLO_BUILD_DIR:-$repo/build}
out=$repo/docs/screenshots
display=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "screenshots.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" 2>/dev/null && pwd) || { echo "screenshots.sh: no build folder; run ./run or ./test first, or give --build DIR" >&2; exit 1; }
vexlo=$build/src/ui/vexlo
vexloctl=$build/src/cli/vexloctl
skins=$build/src/ui/Skins
for program in "$vexlo" "$vexloctl"; do
  [ -x "$program" ] || { echo "screenshots.sh: $program is not built (cmake --build $build)" >&2; exit 1; }
done
for tool in Xvfb openbox xdotool import convert optipng; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing (scripts/deps.sh lists the packages)" >&2; exit 1; }
done

# Seconds to wait for a window or a painted animation step on a loaded machine.
readonly kWindowWaitSeconds=15
readonly kSettleSeconds=1.5
# Height of a closed drop-down list of the skins.
readonly kDropDownHeight=28

work=$(mktemp -d "${TMPDIR:-/tmp}/vexlo-screenshots.XXXXXX")
pids=()
cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  # The views of the checkout must go before the folder: removing through them would
  # remove the checkout.
  local view
  for view in "$work"/view/*; do
    if [ -d "$view" ] && mountpoint -q "$view" && ! umount "$view"; then
      echo "screenshots.sh: $view is still mounted; $work is left in place" >&2
      return
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME=$work/home XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
if [ "$VEXLO_SCREENSHOTS_PRIVATE_HOME" = 1 ]; then
  # The checkout, the build and the output folder stay reachable through views in the
  # temporary folder, whatever the empty /home covers.
  mkdir -p "$out" "$work/view/repo" "$work/view/build" "$work/view/out"
  mount --bind "$repo" "$work/view/repo"
  mount --bind "$build" "$work/view/build"
  mount --bind "$out" "$work/view/out"
  shown_out=$out
  repo=$work/view/repo build=$work/view/build out=$work/view/out
  vexlo=$build/src/ui/vexlo vexloctl=$build/src/cli/vexloctl skins=$build/src/ui/Skins
  mount -t tmpfs -o mode=755 tmpfs /home
  HOME=$kUserHome
fi
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
export LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE=
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"

if [ -z "$display" ]; then
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "screenshots.sh: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  display=:$(cat "$work/display")
else
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp 2>"$work/xvfb.log" &
  pids+=($!)
fi
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
kill -0 "${pids[0]}" 2>/dev/null || { echo "screenshots.sh: Xvfb $display did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# A rule set for the rules dialog, kept where the window reads it.
"$vexloctl" auto-profile add class 2 'org.inkscape.Inkscape' >/dev/null
"$vexloctl" auto-profile add exe 3 'steam' >/dev/null
"$vexloctl" auto-profile add title-glob 1 '*LibreOffice Writer*' >/dev/null
"$vexloctl" auto-profile fallback 1 >/dev/null
"$vexloctl" auto-profile on >/dev/null

"$vexlo" --simulate >"$work/vexlo.log" 2>&1 &
vexlo_pid=$!
pids+=("$vexlo_pid")

fail() {
  echo "screenshots.sh: $*" >&2
  echo "--- vexlo's output:" >&2
  cat "$work/vexlo.log" >&2
  exit 1
}

# The centre of control NAME in skin file FILE, relative to its window: "x y". A drop-down
# list's rectangle includes its open list: give the height of its closed field as HEIGHT.
skin_point() {
  local rect
  rect=$(sed -n "s/^$2=\([0-9]*,[0-9]*,[0-9]*,[0-9]*\).*/\1/p" "$skins/$1" | head -1)
  [ -n "$rect" ] || fail "no control $2 in $skins/$1"
  IFS=, read -r x y w h <<<"$rect"
  [ -n "${3:-}" ] && h=$3
  echo "$((x + w / 2)) $((y + h / 2))"
}

# Clicks control NAME of skin FILE in window WIN (button 1, or the one given), HEIGHT as
# for skin_point.
click_skin() {
  local point
  point=$(skin_point "$2" "$3" "${5:-}")
  # shellcheck disable=SC2086
  xdotool mousemove --sync --window "$1" $point click "${4:-1}"
}

# Waits for the active window to be a visible window other than those given; prints it.
wait_new_active() {
  local deadline=$((SECONDS + kWindowWaitSeconds)) active
  while [ $SECONDS -lt $deadline ]; do
    active=$(xdotool getactivewindow 2>/dev/null || true)
    if [ -n "$active" ] && ! [[ " $* " == *" $active "* ]] \
      && xdotool search --onlyvisible --pid "$vexlo_pid" 2>/dev/null | grep -qx "$active"; then
      echo "$active"
      return 0
    fi
    sleep 0.2
  done
  fail "no new window opened"
}

# Waits until WIN is no longer visible.
wait_closed() {
  local deadline=$((SECONDS + kWindowWaitSeconds))
  while [ $SECONDS -lt $deadline ]; do
    xdotool search --onlyvisible --pid "$vexlo_pid" 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.2
  done
  fail "window $1 did not close"
}

# Saves window WIN as NAME.png in the output folder, without metadata, then optimised.
shoot() {
  xdotool mousemove 0 0
  sleep "$kSettleSeconds"
  import -window "$1" "$work/$2.png"
  convert "$work/$2.png" -strip "$out/$2.png"
  optipng -quiet -o2 "$out/$2.png"
  echo "${shown_out:-$out}/$2.png: $(identify -format '%wx%h' "$out/$2.png"), $(($(stat -c %s "$out/$2.png") / 1024)) KiB"
}

# The window opens by itself once the simulated keyboard is attached.
main=""
deadline=$((SECONDS + kWindowWaitSeconds))
while [ -z "$main" ] && [ $SECONDS -lt $deadline ]; do
  kill -0 "$vexlo_pid" 2>/dev/null || fail "vexlo ended"
  for win in $(xdotool search --onlyvisible --pid "$vexlo_pid" 2>/dev/null); do
    width=$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^WIDTH=//p')
    [ "${width:-0}" -ge 800 ] && main=$win
  done
  sleep 0.2
done
[ -n "$main" ] || fail "the main window did not open"
mkdir -p "$out"
xdotool windowactivate --sync "$main"
sleep "$kSettleSeconds"

# Key editor: key A (the lighting panel is off on a fresh start, so a click edits the key),
# then F5 pressed into the capture field.
click_skin "$main" Main.ini KEY_01E
editor=$(wait_new_active "$main")
click_skin "$editor" Composite.ini FUNC_KEY_INPUT
xdotool key F5
shoot "$editor" key-editor

# Macro page: a new macro, recorded by typing a word.
click_skin "$editor" Composite.ini CONTROL_MACRO
sleep 0.5
click_skin "$editor" Composite.ini FUNC_MACRO_ADD
sleep 0.5
click_skin "$editor" Composite.ini FUNC_MACRO_LIST 1 "$kDropDownHeight"
xdotool key ctrl+a
xdotool type --delay 40 "Sign-off"
click_skin "$editor" Composite.ini FUNC_MACRO_RECORD
sleep 0.5
xdotool type --delay 120 "Thanks"
sleep 0.3
click_skin "$editor" Composite.ini FUNC_MACRO_RECORD
shoot "$editor" macro-page
click_skin "$editor" Composite.ini CONTROL_CANCEL
wait_closed "$editor"

# Profile manager.
click_skin "$main" Main.ini FUNC_PROFILES
manager=$(wait_new_active "$main" "$editor")
shoot "$manager" profile-manager
click_skin "$manager" Profile.ini CONTROL_CANCEL
wait_closed "$manager"

# Automatic switching rules: the last item of the profile menu (right click).
click_skin "$main" Main.ini FUNC_PROFILES 3
sleep 0.5
xdotool key Up Return
rules=$(wait_new_active "$main" "$editor" "$manager")
shoot "$rules" switching-rules
xdotool key Escape
wait_closed "$rules"

# Main window: lighting panel on, its animated default effect running.
xdotool windowactivate --sync "$main"
click_skin "$main" Main.ini CONTROL_DengStaPic
shoot "$main" main-window
