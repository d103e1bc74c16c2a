#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The web build's tests on dist/web/ as scripts/web.sh leaves it: the WebAssembly module against
# the native command line over every case of the differential test (node), the module under a
# million mixed valid and bad calls (node), then the page in a headless Chromium driven through
# the form's ids (selenium), from file:// and from a server on localhost.
#
#   tests/web/run.sh [BUILD_DIR]      a native build (default build/ci) with modcalc and
#                                     tst_differential; pictures go to BUILD_DIR/web
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/ci}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Node, Chromium and their helpers write caches and settings: none of it into the real home.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_STATE_HOME=$work/state

# The differential test's cases, as it draws them (and checks them natively once more).
echo "== web: the differential test's cases"
QT_QPA_PLATFORM=offscreen MODCALC_DIFFERENTIAL_CASES=$work/cases.txt \
  "$build/tests/gui/tst_differential" windowMatchesModel >"$work/differential.log" \
  || { cat "$work/differential.log"; exit 1; }
echo "== web: the module against $build/src/modcalc --calc, $(wc -l <"$work/cases.txt") cases"
MODCALC_BINARY=$build/src/modcalc MODCALC_CASES=$work/cases.txt \
  node --test tests/web/module.test.js

echo "== web: the module under a million mixed valid and bad calls"
node --test tests/web/robustness.test.js

# axe-core, the accessibility checker the page test runs in the browser, from npm as locked.
echo "== web: npm ci (tests/web)"
npm ci --prefix tests/web --no-audit --no-fund --ignore-scripts >/dev/null

echo "== web: the page in headless Chromium (pictures in $build/web)"
MODCALC_WEB_PICTURES=$build/web /usr/bin/python3 tests/web/page_test.py
