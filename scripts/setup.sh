#!/usr/bin/env bash
# Installs what Mirvo needs to build, run and test on Debian 12 or Ubuntu,
# using apt-get for whatever is missing (through sudo when not root).
# Usage: scripts/setup.sh [run|test]
#   run  (default) install what the program needs to build and run
#   test           also install what the tests and benchmarks need
set -euo pipefail
mode=${1:-run}

run_pkgs=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-translations-l10n libgl1-mesa-dev
  fonts-liberation fonts-liberation2 libquazip1-qt6-dev qt6-image-formats-plugins)
test_pkgs=(libbenchmark-dev poppler-utils
  xvfb xdotool xclip imagemagick x11-utils
  at-spi2-core python3-pyatspi dbus dbus-x11
  desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin libxml2-utils binutils
  libreoffice-writer-nogui abiword pandoc
  clang libclang-rt-14-dev
  chromium python3-websocket)

want=("${run_pkgs[@]}")
[ "$mode" = test ] && want+=("${test_pkgs[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
