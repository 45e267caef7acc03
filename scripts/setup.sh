#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Quarvel needs.
# Idempotent; run as root on a fresh machine.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libpolyclipping-dev libcgal-dev libcgal-demo libgmp-dev libmpfr-dev
  nlohmann-json3-dev libexpat1-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-urw-base35
  libpng-dev libjpeg-dev libtiff-dev
  qt6-base-dev qt6-base-private-dev libqt6opengl6-dev libgl-dev libgl1-mesa-dri libxcb1-dev xvfb xauth desktop-file-utils
  admesh libxml2-utils unzip python3 openscad-testing-data
  occt-draw prusa-slicer
  locales libicu-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The file tests also run under a locale whose decimal mark is a comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
fi
