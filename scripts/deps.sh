# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by ./run, ./test and scripts/package.sh: installs the Debian 12 packages the build
# needs, with sudo when not root, and only when something is missing. The second line is
# for the manual pages, the Debian package and the checks of what an installation delivers;
# the third for the X11 focus and idle sources and the tests under a virtual X server (a
# tray, and xdotool and xprop to use the program there as a person would); the fourth for the
# desktop layer (Wayland clients and idle protocols, the session bus) and its tests under
# headless sway and weston with Qt's Wayland platform and a fake logind (python3-dbusmock);
# the fifth for scripts/screenshots.sh and the CJK font the translated texts are measured
# with; the last for the headless GNOME Shell check of the extension (about 160 packages,
# 106 MiB; some four minutes to install on a busy two-core machine).
VEXLO_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
  libbenchmark-dev nlohmann-json3-dev libudev-dev libre2-dev pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
  clang-format
  scdoc dpkg-dev file desktop-file-utils appstream man-db bsdextrautils bash-completion fish
  libxcb1-dev libxcb-screensaver0-dev xvfb openbox trayer xdotool x11-utils
  libwayland-dev libwayland-bin wayland-protocols dbus-daemon dbus-bin sway weston qt6-wayland python3-dbusmock plasma-wayland-protocols
  imagemagick optipng fonts-noto-cjk qt6-translations-l10n
  gnome-shell)

vexlo_install_deps() {
  local missing=()
  for p in "${VEXLO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # The lighting SDK client test runs a JavaScript client (tests/sdk): node and npm, from
  # Debian's packages unless a node installation that brings npm is there already.
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
