#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the worked examples of docs/guide.md and their pictures (docs/guide-*.png) from
# the program as it is now: builds the dev preset, keys every example into an offscreen window
# and writes what the window shows. tst_guide then checks the guide against the program.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target modcalc_guide
QT_QPA_PLATFORM=offscreen build/dev/tests/modcalc_guide docs/guide.md
