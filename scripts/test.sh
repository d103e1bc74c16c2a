#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then builds and runs every test three times: with Qt 6 and warnings
# as errors (benchmarks built too), with Qt 5.15, and under AddressSanitizer and
# UndefinedBehaviorSanitizer. Then builds the web page (dist/web/) and tests it against the Qt 6
# build in node and a headless Chromium, builds both Debian packages, runs the arm64 build's
# suites under qemu-user, and installs, runs and removes the PC package.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's heading says how long the one before it took, and the run ends with the total.
stage_started=$SECONDS
stage() {
  echo "== $* (the stage before took $((SECONDS - stage_started)) s; $SECONDS s in all)"
  stage_started=$SECONDS
}
trap 'echo "== end: $SECONDS s in all"' EXIT

scripts/setup.sh
jobs=$(nproc)
for preset in ci qt5 asan; do
  stage "$preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  stage "$preset tests"
  ctest --preset "$preset" -j "$jobs"
done

# The calculations compiled to WebAssembly and the page around them, tested against the native
# command line of the ci build and in a real headless browser.
stage "web"
scripts/web.sh
tests/web/run.sh build/ci

# One bounded minute of fuzzing on the real window (clang 14, libFuzzer, ASan and UBSan), then every
# corpus input once more with leak detection.
stage "fuzz (60 s)"
JOBS=$jobs fuzz/run.sh 60

started=$SECONDS
scripts/package.sh
packaged=$SECONDS
# The real-window test (label ui) runs the PC build; the arm64 program runs only in the emulator.
# There the differential test, some ten times slower, compares a quarter of its cases.
stage "arm64 tests under qemu-user"
MODCALC_DIFFERENTIAL_PERCENT=25 MODCALC_DIFFERENTIAL_CASES=$PWD/build/deb-arm64/cases.txt \
  ctest --test-dir build/deb-arm64 -LE ui --output-on-failure -j "$jobs"
# The emulated suites cannot start a program; the arm64 command line gets the differential cases
# here, and must print what the PC build prints for them, with the same exit status.
stage "arm64 command line against the PC build, $(wc -l <build/deb-arm64/cases.txt) cases"
calc_lines() {
  local status=0
  "$@" --calc - <build/deb-arm64/cases.txt || status=$?
  echo "exit status $status"
}
cmp <(calc_lines build/ci/src/modcalc) \
    <(calc_lines prlimit --core=0 qemu-aarch64-static build/deb-arm64/src/modcalc)
version=$(dpkg-deb --field build/deb-amd64/modcalc_*_amd64.deb Version)
stage "the arm64 package's program under qemu-user, on the vnc platform"
rm -rf build/deb-arm64/unpacked build/deb-arm64/pictures
mkdir -p build/deb-arm64/pictures
dpkg-deb -x "dist/modcalc_${version}_arm64.deb" build/deb-arm64/unpacked
# As on a 2.8" panel (57x43 mm), with the text size the systemd unit sets.
QT_FONT_DPI=96 VNC_OPTIONS=:mmsize=57x43 bash tests/vncrun.sh build/deb-arm64/pictures/vnc.ppm \
  prlimit --core=0 qemu-aarch64-static build/deb-arm64/unpacked/usr/bin/modcalc
tested=$SECONDS
bash tests/installed.sh "dist/modcalc_${version}_amd64.deb" build/deb-amd64/pictures
echo "packages: built in $((packaged - started)) s, arm64 suites and program" \
     "$((tested - packaged)) s, installed package checked in $((SECONDS - tested)) s"
