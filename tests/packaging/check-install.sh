#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-install.sh BUILD_DIR APP_ID AUTOSTART(ON|OFF)
# Installs the build into a temporary prefix, as a user would with cmake --install, and runs
# the installed programs from there: vexloctl --simulate status, and vexlo --simulate started
# offscreen, which must stay up until a second start hands over to it and "/Kill" ends it.
# Then, with the background picture removed, vexlo must end with exit code 0 and one line on
# standard error that names the picture and the folders looked in.
set -euo pipefail
build=$1 app_id=$2 autostart=$3
work=$(mktemp -d)
vexlo_pid=""
cleanup() {
  [ -z "$vexlo_pid" ] || kill "$vexlo_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

expected=(bin/vexlo bin/vexloctl bin/vexlo-sim share/vexlo/Lang0409.ini share/vexlo/Lang0407.ini share/vexlo/Lang0804.ini share/vexlo/Skins/Main.ini
  share/vexlo/Help/index.html share/vexlo/Help/help.css share/vexlo/Help/0407/index.html share/vexlo/Help/0804/index.html
  lib/udev/rules.d/70-vexlo.rules lib/systemd/user/vexlo-sdk.service share/applications/$app_id.desktop
  share/metainfo/$app_id.metainfo.xml share/icons/hicolor/scalable/apps/$app_id.svg
  share/man/man1/vexlo.1.gz share/man/man1/vexloctl.1.gz share/man/man1/vexlo-sim.1.gz
  share/bash-completion/completions/vexloctl share/bash-completion/completions/vexlo-sim
  share/fish/vendor_completions.d/vexloctl.fish share/dbus-1/interfaces/io.github.vexlo.Vexlo1.xml
  share/vexlo/kwin/vexlo-focus/metadata.json share/vexlo/kwin/vexlo-focus/contents/code/main.js
  share/gnome-shell/extensions/vexlo-focus@vexlo.github.io/metadata.json
  share/gnome-shell/extensions/vexlo-focus@vexlo.github.io/extension.js
  share/vexlo/gnome-shell/43/vexlo-focus@vexlo.github.io/extension.js
  share/vexlo/gnome-shell/45/vexlo-focus@vexlo.github.io/extension.js
  share/doc/vexlo/profile-text.schema.json)
# Only the package (prefix /usr) puts the autostart entry in /etc/xdg/autostart; under any
# other prefix it is left out, since no desktop reads <prefix>/etc/xdg/autostart.
[ ! -e "$prefix/etc/xdg/autostart/vexlo-autostart.desktop" ] ||
  fail "an installation under a prefix wrote the autostart entry there"
[ "$autostart" = OFF ] || grep -q "Autostart entry left out" "$work/install.log" ||
  fail "the installation does not say where the autostart entry went"
for file in "${expected[@]}"; do
  [ -e "$prefix/$file" ] || fail "the installation has no $file"
done
while read -r installed; do
  [[ $installed == "$prefix"/* ]] || fail "installed outside the prefix: $installed"
done <"$build/install_manifest.txt"

# The GNOME Shell extension where the shell finds it is the format `gnome-shell --version`
# asks for at install time: ES modules from GNOME Shell 45 on, the legacy format before.
mkdir -p "$work/shell"
for version in 43.9 44.1 45.0 48.2; do
  printf '#!/bin/sh\necho "GNOME Shell %s"\n' "$version" >"$work/shell/gnome-shell"
  chmod +x "$work/shell/gnome-shell"
  rm -rf "$work/prefix-shell"
  PATH=$work/shell:$PATH cmake --install "$build" --prefix "$work/prefix-shell" >"$work/install-shell.log" ||
    { cat "$work/install-shell.log"; exit 1; }
  installed=$work/prefix-shell/share/gnome-shell/extensions/vexlo-focus@vexlo.github.io
  if [ "${version%%.*}" -ge 45 ]; then want='^export default class' versions='"45"'; else want='^function init' versions='"43"'; fi
  grep -q "$want" "$installed/extension.js" && grep -q "$versions" "$installed/metadata.json" ||
    fail "GNOME Shell $version got the wrong extension format: $(head -n1 "$installed/extension.js")"
done
rm -rf "$work/prefix-shell"

# A private home, settings and runtime folder: nothing of the user's is read or touched.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset VEXLO_HIDRAW_ROOT

status=$("$prefix/bin/vexloctl" --simulate status) || fail "installed vexloctl --simulate status failed"
# The mode names come from the language file of the program folder.
grep -q '^firmware version' <<<"$status" && ! grep -q '#Error' <<<"$status" ||
  fail "vexloctl --simulate status printed: $status"

# Waits (at most a minute) until the instance listens for a second start or has ended.
wait_for_listener() {
  for _ in $(seq 600); do
    [ -z "$(find "$XDG_RUNTIME_DIR" -type s)" ] || return 0
    kill -0 "$vexlo_pid" 2>/dev/null || return 0
    sleep 0.1
  done
}

"$prefix/bin/vexlo" --simulate 2>"$work/vexlo.err" &
vexlo_pid=$!
wait_for_listener
if ! kill -0 "$vexlo_pid" 2>/dev/null; then
  fail "the installed vexlo --simulate ended at once: $(cat "$work/vexlo.err")"
else
  # A second start is handed to the running window (which answers only once it runs) and ends.
  timeout 60 "$prefix/bin/vexlo" --simulate 2>/dev/null || fail "a second start did not end with 0"
  kill -0 "$vexlo_pid" 2>/dev/null || fail "vexlo ended at a second start: $(cat "$work/vexlo.err")"
  timeout 60 "$prefix/bin/vexlo" /Kill 2>/dev/null || fail "vexlo /Kill did not end with 0"
  code=0
  wait "$vexlo_pid" || code=$?
  [ $code -eq 0 ] || fail "vexlo ended with $code after /Kill"
fi
vexlo_pid=""

# The background picture of the main window's skin removed: a named end with exit code 0.
picture=$(sed -n 's/^Main=\([^[:space:]]*\).*/\1/p' "$prefix/share/vexlo/Skins/Main.ini")
rm "$prefix/share/vexlo/Skins/$picture"
code=0
timeout 60 "$prefix/bin/vexlo" --simulate 2>"$work/missing.err" || code=$?
[ $code -eq 0 ] || fail "vexlo without its background picture ended with $code, not 0"
mapfile -t lines < <(grep 'cannot read' "$work/missing.err")
if [ ${#lines[@]} -ne 1 ]; then
  fail "expected one line naming the missing picture, got: $(cat "$work/missing.err")"
else
  for part in "$prefix/share/vexlo/Skins/$picture" "$prefix/bin" "$prefix/share/vexlo"; do
    [[ ${lines[0]} == *"$part"* ]] || fail "the line does not name $part: ${lines[0]}"
  done
fi

[ $failures -eq 0 ] || exit 1
echo "install: the programs run from $prefix"
