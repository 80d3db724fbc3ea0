#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-deb.sh BUILD_DIR APP_ID AUTOSTART(ON|OFF)
# Builds the Debian package with cpack and checks it: dependencies from the shared libraries,
# every part in its Debian place (the autostart entry in /etc, a conffile), nothing under
# /usr/etc or /usr/local, and maintainer scripts that call udevadm only where udev runs.
set -euo pipefail
build=$1 app_id=$2 autostart=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "cpack made no single .deb"; exit 1; }
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
  grep -q "$library (>=" <<<"$depends" || fail "Depends does not name $library: $depends"
done
# The maintainer is the project, with no address it does not have; no home page is named
# unless the build was given one.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer == "The Vexlo developers <"*">" ]] || fail "Maintainer does not name the project: $maintainer"
dpkg-deb -f "$deb" | grep -i 'example\.\(org\|com\|net\)' && fail "a control field names a placeholder address"
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qw fonts-noto-cjk <<<"$recommends" || fail "Recommends does not name fonts-noto-cjk: $recommends"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
expected=(./usr/bin/vexlo ./usr/bin/vexloctl ./usr/bin/vexlo-sim ./usr/share/vexlo/Lang0409.ini
  ./usr/share/vexlo/Lang0407.ini ./usr/share/vexlo/Lang0804.ini ./usr/share/vexlo/Skins/Main.ini ./usr/share/vexlo/Help/index.html
  ./usr/share/vexlo/Help/0419/index.html ./usr/lib/udev/rules.d/70-vexlo.rules
  ./usr/lib/systemd/user/vexlo-sdk.service
  ./usr/share/applications/$app_id.desktop ./usr/share/metainfo/$app_id.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/$app_id.svg ./usr/share/man/man1/vexlo.1.gz
  ./usr/share/man/man1/vexloctl.1.gz ./usr/share/man/man1/vexlo-sim.1.gz
  ./usr/share/bash-completion/completions/vexloctl ./usr/share/fish/vendor_completions.d/vexloctl.fish
  ./usr/share/vexlo/gnome-shell/43/vexlo-focus@vexlo.github.io/extension.js
  ./usr/share/vexlo/gnome-shell/45/vexlo-focus@vexlo.github.io/extension.js)
[ "$autostart" = OFF ] || expected+=(./etc/xdg/autostart/vexlo-autostart.desktop)
for file in "${expected[@]}"; do
  grep -qxF "$file" <<<"$contents" || fail "the package has no $file"
done
grep -E '^\./usr/(etc|local)/' <<<"$contents" && fail "the package installs under /usr/etc or /usr/local"
# The target's GNOME Shell decides the extension's format: postinst links it, the package
# ships no extension folder of its own there.
grep -q '^\./usr/share/gnome-shell/extensions/.' <<<"$contents" && fail "the package fixes the GNOME Shell extension's format"

dpkg-deb -e "$deb" "$work/control"
grep -qx 'interest-noawait /usr/bin/gnome-shell' "$work/control/triggers" ||
  fail "postinst is not run again when GNOME Shell is installed or upgraded"
if [ "$autostart" != OFF ]; then
  grep -qxF /etc/xdg/autostart/vexlo-autostart.desktop "$work/control/conffiles" ||
    fail "the autostart entry is not a conffile"
fi

# The maintainer scripts with an udevadm that records its calls: called only when the udev
# daemon's control socket exists, and the scripts succeed either way.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/udevadm.calls" >"$work/bin/udevadm"
chmod +x "$work/bin/udevadm"
for script in "postinst configure" "postrm remove"; do
  rm -f "$work/udevadm.calls"
  PATH=$work/bin:$PATH sh "$work/control/${script% *}" "${script#* }" || fail "$script failed"
  if [ -S /run/udev/control ]; then
    grep -q -- --reload-rules "$work/udevadm.calls" || fail "$script did not reload the udev rules"
  else
    [ ! -e "$work/udevadm.calls" ] || fail "$script ran udevadm without udev: $(cat "$work/udevadm.calls")"
  fi
done
mkdir "$work/empty"
PATH=$work/empty /bin/sh "$work/control/postinst" configure || fail "postinst failed where there is no udevadm"

[ $failures -eq 0 ] || exit 1
echo "package: $(basename "$deb") holds every part, Depends: $depends"
