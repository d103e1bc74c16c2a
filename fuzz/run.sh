#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz target and runs it for the given number of seconds on a copy of fuzz/corpus
# (or on CORPUS_DIR, which keeps what the run finds). A crash leaves its input in build/fuzz/ as
# crash-*: add it to fuzz/corpus as regress-<what> and to the regression test.
# Usage: fuzz/run.sh SECONDS [CORPUS_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [CORPUS_DIR]}
corpus=${2:-}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-2}" --target fuzz_window
if [ -z "$corpus" ]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
fi
mkdir -p "$corpus"
cp -n fuzz/corpus/* "$corpus"/

# A small quarantine and no allocation stacks keep the sanitizers' bookkeeping from costing more
# than the window. Leaks are looked for once every input of the corpus has run (libFuzzer's check
# after each run scans the whole heap whenever Qt fills a cache, a hundred times the run's cost);
# fontconfig's and dbus's one-time caches are no leaks of ours.
export ASAN_OPTIONS=malloc_context_size=0:max_malloc_fill_size=0:quarantine_size_mb=8
export LSAN_OPTIONS=suppressions=$PWD/testkit/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
cd build/fuzz
fuzz/fuzz_window -max_len=64 -timeout=30 -detect_leaks=0 -max_total_time="$seconds" \
  -print_final_stats=1 "$corpus"
echo "== every corpus input once more, with leak detection"
fuzz/fuzz_window -runs=0 -detect_leaks=1 "$corpus"
