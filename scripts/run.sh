#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds modcalc and opens the calculator. Arguments go to the program
# (Qt's own options, such as -platform vnc, or --calc for the command line), which reads them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

# Without a display the window says which Qt platforms need none.
exec build/release/src/modcalc "$@"
