#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The worst 32-bit cases of every algorithm, side by side in one run: one press natively, in
# process (bench_press: Google Benchmark, median of 7 repetitions), and through the WebAssembly
# module in node (bench/web_speed.js, median of 7 batches); prints both times and their ratio.
#
#   bench/web_vs_native.sh [BUILD_DIR] [WEB_DIR]     (defaults: build/ci, dist/web)
# BUILD_DIR is a build with the benchmarks (the ci preset); WEB_DIR comes from scripts/web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
web=${2:-dist/web}
cases=bench/worst-cases.txt

native=$("$build/bench/bench_press" "$cases" --benchmark_repetitions=7 \
         --benchmark_report_aggregates_only=true --benchmark_format=json)
module=$(node bench/web_speed.js "$cases" "$web")
node - "$native" "$module" <<'JS'
const [native, module] = process.argv.slice(2).map((text) => JSON.parse(text));
const nanoseconds = {ns: 1, us: 1e3, ms: 1e6, s: 1e9};
const rows = native.benchmarks
  .filter((b) => b.aggregate_name === 'median')
  .map((b) => {
    const key = b.run_name;
    const nativeNs = b.real_time * nanoseconds[b.time_unit];
    return {key, nativeNs, moduleNs: module[key], ratio: module[key] / nativeNs};
  });
const cell = (text, width) => String(text).padStart(width);
console.log(`${'algorithm'.padEnd(14)}${cell('native', 12)}${cell('module', 12)}${cell('ratio', 8)}`);
for (const row of rows) {
  console.log(`${row.key.padEnd(14)}${cell((row.nativeNs / 1e3).toFixed(1) + ' us', 12)}` +
    `${cell((row.moduleNs / 1e3).toFixed(1) + ' us', 12)}${cell(row.ratio.toFixed(2) + 'x', 8)}`);
}
const geometricMean = Math.exp(rows.reduce((sum, row) => sum + Math.log(row.ratio), 0) / rows.length);
const worst = rows.reduce((a, b) => (b.ratio > a.ratio ? b : a));
console.log(`module / native: geometric mean ${geometricMean.toFixed(2)}x, ` +
  `largest ${worst.ratio.toFixed(2)}x (${worst.key})`);
JS
