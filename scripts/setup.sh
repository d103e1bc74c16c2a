#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, on Debian 12 or later, whatever building, running and testing modcalc needs and the
# machine does not have yet. Installing needs root (or sudo); with everything present it does
# nothing.
set -euo pipefail

packages=(
  cmake g++ make                                  # toolchain
  qt6-base-dev qt6-base-dev-tools libgl-dev       # Qt 6 Widgets, moc, uic, Qt Test
  qtbase5-dev                                     # Qt 5.15, which the code must keep building on
  libbenchmark-dev                                # Google Benchmark for bench/
  clang-14 libclang-rt-14-dev                     # libFuzzer and its sanitizers for fuzz/
  xvfb xauth x11-utils xdotool imagemagick        # the real-window test and screenshots
  fonts-dejavu-core                               # a font for the offscreen and X11 renderings
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "modcalc: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "modcalc: run this as root or install sudo" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
