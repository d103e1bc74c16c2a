#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times this checkout against an older commit with one black-box driver (bench/sidebyside/),
# built in Release against both and run back to back, round after round, so that both see the
# same machine. Each run is a fresh process with its own temporary XDG_STATE_HOME (the journal
# on); this checkout also runs once more per round with the journal off (its folder cannot be
# made), for the journal's cost. Prints the median over the rounds of each figure.
# Usage: bench/sidebyside.sh [old commit, default a29a72f] [rounds, default 5]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
old_ref=${1:-a29a72f}
rounds=${2:-5}
work=$repo/build/sidebyside
mkdir -p "$work"

# The older commit's build starts afresh: its layout may differ from the last one measured.
rm -rf "$work/old-src" "$work/old"
mkdir -p "$work/old-src"
git -C "$repo" archive "$old_ref" src | tar -x -C "$work/old-src"
for side in old new; do
  source_dir=$repo
  [ "$side" = old ] && source_dir=$work/old-src
  cmake -S "$repo/bench/sidebyside" -B "$work/$side" -DCMAKE_BUILD_TYPE=Release \
    -DMODCALC_SOURCE_DIR="$source_dir" >/dev/null
  cmake --build "$work/$side" -j "$(nproc)" >/dev/null
done

export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
no_journal=$(mktemp)  # a file where the journal's folder would go
results=$work/results.txt
: >"$results"
run() { # label, command...
  local label=$1
  shift
  echo "$label $("$@" 2>/dev/null)" >>"$results"
}
for round in $(seq "$rounds"); do
  echo "round $round of $rounds" >&2
  for mode in "table 21" "primitiv 21" "kept 40" "tiny 300"; do
    run "old $mode" "$work/old/sidebyside" $mode
    run "new $mode" "$work/new/sidebyside" $mode
    run "off $mode" env XDG_STATE_HOME="$no_journal" "$work/new/sidebyside" $mode
  done
  # The old log kept every line and hangs past ~600,000 of them (the sixth capped press).
  run "new capped 8" "$work/new/sidebyside" capped 8
  run "old journal 3" "$work/old/sidebyside" journal 3
  run "new journal 3" "$work/new/sidebyside" journal 3
done
rm -f "$no_journal"

python3 - "$results" "$old_ref" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    words = line.split()
    if len(words) < 4:
        continue
    key = " ".join(words[:2])
    figures = dict(w.split("=", 1) for w in words[3:] if "=" in w and "," not in w.split("=", 1)[1])
    runs.setdefault(key, []).append({k: float(v) for k, v in figures.items()})

def med(key, figure):
    values = [r[figure] for r in runs.get(key, []) if figure in r]
    return statistics.median(values) if values else float("nan")

old = sys.argv[2]
print(f"median of {len(runs.get('old table', []))} rounds; wall-clock ms, and in brackets the processor time")
print(f"{'press':44} {old:>16} {'this':>16} {'ratio':>12} {'no journal':>16}")
def row(label, figure, cpu_figure, ratio=True):
    o, n, f = (med(f"{s} {mode}", figure) for s in ("old", "new", "off"))
    oc, nc, fc = (med(f"{s} {mode}", cpu_figure) for s in ("old", "new", "off"))
    r = f"{n / o:5.2f} ({nc / oc:4.2f})" if ratio else ""
    print(f"{label:44} {o:7.2f} ({oc:6.2f}) {n:7.2f} ({nc:6.2f}) {r:>12} {f:7.2f} ({fc:6.2f})")
for mode, label in (("table", "inverse -10 mod 7 (1000 rows), empty log"),
                    ("primitiv", "primitiv mod 2^31-1, empty log"),
                    ("tiny", "rsa_decrypt 12345 46327 46337 65537, log kept")):
    row(label, "median_wall_ms", "median_cpu_ms")
mode = "kept"
row("40 kept 1000-row presses, last 3 / first 3", "ratio_wall", "ratio_cpu", ratio=False)
row("  the last three presses (ms)", "last3_wall_ms", "last3_cpu_ms")
row("  the last 20 (trims among them) / first 3", "half_ratio_wall", "half_ratio_cpu", ratio=False)
o, n, f = (med(f"{s} kept", "half_max_wall_ms") for s in ("old", "new", "off"))
print(f"{'  the slowest of the last 20 (ms)':44} {o:7.2f} {'':8} {n:7.2f} {'':8} {'':12} {f:7.2f}")
print("a capped press in a fresh window: from the click until the journal holds it / until the log shows it (ms)")
for side, label in (("old", old), ("new", "this")):
    jm, sm = med(f"{side} journal", "journaled_ms"), med(f"{side} journal", "shown_ms")
    print(f"  {label:42} {jm:8.1f} / {sm:8.1f}  ({jm / sm:4.2f} of the wait)")
print("capped presses (primitiv 400000 1000000), 8 in a row, 300 ms after each, this checkout:")
for figure, label in (("first_wall_ms", "first, empty log (ms)"),
                      ("later_median_wall_ms", "later, log kept, median (ms)"),
                      ("ratio_wall", "later / first"),
                      ("peak_VmHWM_MB", "peak resident memory, VmHWM (MB)"),
                      ("max_VmRSS_after_MB", "resident memory after a press, highest (MB)")):
    values = [r[figure] for r in runs.get("new capped", [])]
    if values:
        print(f"  {label:42} median {statistics.median(values):8.2f}  highest {max(values):8.2f}")
PY
