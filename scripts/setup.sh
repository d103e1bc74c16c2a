#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, on Debian 12 or later, whatever building, running, testing and packaging modcalc
# needs and the machine does not have yet, adding arm64 as a foreign architecture for the
# cross-build first. Installing needs root (or sudo); with everything present it does nothing.
set -euo pipefail

packages=(
  cmake g++ make                                  # toolchain
  qt6-base-dev qt6-base-dev-tools libgl-dev       # Qt 6 Widgets, moc, uic, Qt Test
  qtbase5-dev                                     # Qt 5.15, which the code must keep building on
  libbenchmark-dev                                # Google Benchmark for bench/
  libgtest-dev                                    # GoogleTest for tests/session/
  clang-14 libclang-rt-14-dev                     # libFuzzer and its sanitizers for fuzz/
  xvfb xauth x11-utils xdotool imagemagick        # the real-window test and screenshots
  openbox                                         # a window manager for the desktop window test
  fonts-dejavu-core                               # a font for the offscreen and X11 renderings
  dpkg-dev desktop-file-utils appstream systemd   # .deb packages, validators of the installed files
  python3                                         # the VNC test client
  crossbuild-essential-arm64 qtbase5-dev:arm64    # the arm64 cross-build ...
  libgtest-dev:arm64                              # ... its session suites ...
  qemu-user-static                                # ... and its tests under emulation
  emscripten nodejs                               # the calculations as WebAssembly for web/
  chromium chromium-driver python3-selenium       # the web page's tests in a headless browser
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
as_root() {
  if [ ${#sudo[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
    echo "modcalc: run this as root or install sudo" >&2
    exit 1
  fi
  "${sudo[@]}" "$@"
}

# Packages named <name>:<arch> come from a foreign architecture, which dpkg must know first.
update_needed=no
for package in "${packages[@]}"; do
  [[ $package == *:* ]] || continue
  arch=${package##*:}
  if [ "$arch" != "$(dpkg --print-architecture)" ] \
     && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "modcalc: adding the $arch architecture to dpkg"
    as_root dpkg --add-architecture "$arch"
    update_needed=yes
  fi
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# npm installs the page test's JavaScript packages (tests/web/package.json). Debian packages it
# apart from node; node's own builds bring it along, and with those Debian's npm cannot install.
if ! command -v npm >/dev/null; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && [ "$update_needed" = no ] && exit 0

as_root apt-get update -qq
[ ${#missing[@]} -eq 0 ] && exit 0
echo "modcalc: installing ${missing[*]}"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
