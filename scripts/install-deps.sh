#!/usr/bin/env bash
# Installs every Debian package Tessel needs to build, run and test. Safe to run again:
# apt-get skips what is already there, and the npm fonts are fetched only when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6svg6 qt6-qpa-plugins
  libgl1-mesa-dev libxkbcommon-dev
  libcurl4-openssl-dev libzip-dev zipcmp zipmerge ziptool libssl-dev rapidjson-dev libpng-dev libgif-dev libjpeg62-turbo-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm
  xvfb xdotool x11-utils imagemagick xauth openbox xclip libxcb1-dev
  pulseaudio pulseaudio-utils desktop-file-utils
  fuse-emulator-utils zmakebas
  # the output tests count the flushes a command makes
  strace
  # elevation for the self-update; the tests run it through a system bus of their own
  pkexec polkitd dbus-daemon
  nginx-light openssl python3 zip
  fonts-dejavu-core
  # packaging (scripts/make-packages.sh) and its tests: man pages, PNG icons, the .deb's checks
  help2man librsvg2-bin lintian dpkg-dev fakeroot xdg-utils libfile-mimeinfo-perl appstream unzip
)
# npm fetches the Source Code Pro fonts; a machine that already has a node
# toolchain outside apt keeps it (Debian's npm would conflict with it).
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Source Code Pro fonts come from the npm registry; the program builds without them.
bash "$(dirname "$0")/fetch-fonts.sh" || echo "Source Code Pro not fetched; building without it" >&2
