#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then builds and runs every test three times: with Qt 6 and warnings
# as errors (benchmarks built too), with Qt 5.15, and under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc)
for preset in ci qt5 asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done

# One bounded minute of fuzzing on the real window (clang 14, libFuzzer, ASan and UBSan), then every
# corpus input once more with leak detection.
echo "== fuzz (60 s)"
JOBS=$jobs fuzz/run.sh 60
