#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the worked examples of docs/guide.md, their pictures (docs/guide-*.png) and the
# logs the guide quotes, from the program as it is now: builds the dev preset, keys every one of
# them into an offscreen window and writes what the window shows. tst_guide then checks the guide
# against the program, its hand-written tables included.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target modcalc_guide
# The windows it opens keep nothing, and whatever Qt might write goes to a throw-away home.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
XDG_STATE_HOME="$home/state" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen \
  build/dev/tests/modcalc_guide docs/guide.md
