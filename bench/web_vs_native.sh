#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The worst 32-bit cases of every algorithm, side by side in one run: one press natively, in
# process (bench_press: Google Benchmark, median of 7 repetitions), and through the WebAssembly
# module in node (bench/web_speed.js, median of 7 batches). The two take turns for three rounds;
# the table shows the medians over the rounds, in CPU time (on a busy machine the wall clock
# also counts the other processes) and, after them, the ratio in wall-clock time.
#
#   bench/web_vs_native.sh [BUILD_DIR] [WEB_DIR]     (defaults: build/ci, dist/web)
# BUILD_DIR is a build with the benchmarks (the ci preset); WEB_DIR comes from scripts/web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
web=${2:-dist/web}
cases=bench/worst-cases.txt

rounds=()
for round in 1 2 3; do
  rounds+=("$("$build/bench/bench_press" "$cases" --benchmark_repetitions=7 \
               --benchmark_report_aggregates_only=true --benchmark_format=json)")
  rounds+=("$(node bench/web_speed.js "$cases" "$web")")
done
node - "${rounds[@]}" <<'JS'
const runs = process.argv.slice(2).map((text) => JSON.parse(text));
const unit = {ns: 1, us: 1e3, ms: 1e6, s: 1e9};
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = new Map(); // key -> {native: {real: [], cpu: []}, module: {real: [], cpu: []}}
const row = (key) => {
  if (!rows.has(key))
    rows.set(key, {native: {real: [], cpu: []}, module: {real: [], cpu: []}});
  return rows.get(key);
};
for (let i = 0; i < runs.length; i += 2) {
  for (const b of runs[i].benchmarks.filter((b) => b.aggregate_name === 'median')) {
    row(b.run_name).native.real.push(b.real_time * unit[b.time_unit]);
    row(b.run_name).native.cpu.push(b.cpu_time * unit[b.time_unit]);
  }
  for (const [key, times] of Object.entries(runs[i + 1])) {
    row(key).module.real.push(times.real);
    row(key).module.cpu.push(times.cpu);
  }
}
const us = (ns) => (ns >= 1e5 ? (ns / 1e6).toFixed(2) + ' ms' : (ns / 1e3).toFixed(1) + ' us');
const pad = (text, width) => String(text).padStart(width);
console.log(`${'algorithm'.padEnd(13)}${pad('native', 11)}${pad('module', 11)}${pad('ratio', 8)}` +
  `${pad('wall ratio', 12)}`);
const ratios = [];
const wallRatios = [];
for (const [key, r] of rows) {
  const native = median(r.native.cpu);
  const module = median(r.module.cpu);
  const ratio = module / native;
  const wall = median(r.module.real) / median(r.native.real);
  ratios.push([key, ratio]);
  wallRatios.push(wall);
  console.log(`${key.padEnd(13)}${pad(us(native), 11)}${pad(us(module), 11)}` +
    `${pad(ratio.toFixed(2) + 'x', 8)}${pad(wall.toFixed(2) + 'x', 12)}`);
}
const geometric = (values) => Math.exp(values.reduce((s, v) => s + Math.log(v), 0) / values.length);
const worst = ratios.reduce((a, b) => (b[1] > a[1] ? b : a));
console.log(`module / native, CPU time: geometric mean ${geometric(ratios.map((r) => r[1])).toFixed(2)}x, ` +
  `largest ${worst[1].toFixed(2)}x (${worst[0]}); wall clock: geometric mean ` +
  `${geometric(wallRatios).toFixed(2)}x`);
JS
