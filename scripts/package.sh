#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then builds the Debian packages for the PC (amd64, Qt 6) and for
# 64-bit Arm hand-helds (arm64, Qt 5.15, cross-built) into dist/:
#   dist/modcalc_<version>_amd64.deb  dist/modcalc_<version>_arm64.deb
# The arm64 build tree, build/deb-arm64, also holds the test suites built for arm64; scripts/test.sh
# runs them under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc)
mkdir -p dist

# Builds one package from a fresh configuration of build/<tree> and copies it into dist/.
package() {
  local tree=$1 started=$SECONDS
  shift
  echo "== package $tree"
  cmake -S . -B "build/$tree" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DMODCALC_WERROR=ON "$@" >/dev/null
  cmake --build "build/$tree" -j "$jobs"
  rm -f "build/$tree"/modcalc_*.deb
  (cd "build/$tree" && cpack -G DEB >/dev/null)
  local deb
  deb=$(ls "build/$tree"/modcalc_*.deb)
  cp "$deb" dist/
  echo "dist/$(basename "$deb") (built in $((SECONDS - started)) s)"
  dpkg-deb --field "$deb" Package Version Architecture Depends
}

package deb-amd64 -DMODCALC_BUILD_TESTS=OFF
# Optimising GCC for aarch64 reports a null '%s' argument in a Qt Test row name built from a
# non-null string literal (a false positive of -Wformat-overflow); it stays a warning there.
package deb-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DMODCALC_QT_VERSIONS=Qt5 \
        -DCMAKE_CXX_FLAGS=-Wno-error=format-overflow
