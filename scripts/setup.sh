#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Tavimo+.
# Safe to run again: it installs only packages that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-tools-dev-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtquick-dialogs
  libsodium-dev libarchive-dev libxcb1-dev libicu-dev libpng-dev openssl traceroute
  fonts-material-design-icons-iconfont fonts-dejavu-core fonts-noto-color-emoji
  xvfb xauth trayer imagemagick xdotool x11-utils qt6ct dbus-daemon dbus-bin
  jdupes trash-cli time
  # The opener that files, folders and addresses are handed to.
  xdg-utils
  # scripts/bench-diskmap.sh: the peer the disk map's scan is timed beside.
  gdu
  # scripts/fuzz.sh: clang with its sanitizer and libFuzzer runtimes.
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
