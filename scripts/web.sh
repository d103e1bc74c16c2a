#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then builds dist/web/: the calculations compiled to WebAssembly with
# emscripten (modcalc.js, the .wasm embedded in it) and the page around them (index.html, the
# page's scripts, page.css, and for a page served over http(s) the manifest, icon and service
# worker that make it an installable app that works offline). The folder works opened straight from disk or from any
# static host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
# Debian's emscripten runs its optimizer in node, which finds acorn (node-acorn) only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build/web -DMODCALC_WERROR=ON >/dev/null
cmake --build build/web -j "$(nproc)"

rm -rf dist/web
mkdir -p dist/web
cp build/web/web/modcalc.js web/index.html web/log.js web/history.js web/face.js web/store.js \
  web/explanation.js web/page.js web/page.css web/manifest.webmanifest web/sw.js dist/web/
cp packaging/modcalc.svg dist/web/icon.svg
# The service worker's cache is named by the build (the files' digest): a new page never mixes
# with an older one's files, and the worker drops the caches of the others.
build_id=$(cd dist/web && cat $(ls | grep -v '^sw\.js$') | sha256sum | cut -c1-16)
sed -i "s/@BUILD@/$build_id/" dist/web/sw.js
echo "dist/web/: $(du -cb dist/web/* | tail -1 | cut -f1) bytes"
