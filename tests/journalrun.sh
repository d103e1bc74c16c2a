#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The journal with the real program, on Qt's vnc platform, used through tests/vncclient.py as a
# person at a VNC viewer would (clicks on the keypad, pictures of the screen), each run with its
# own temporary XDG_STATE_HOME:
#  - a calculation is in the journal at once: killed with SIGKILL and started again, the program
#    shows the same log (the log's part of the pictures is the same) and the file holds the lines;
#  - "c" keeps the journal as log.1.txt; a small size bound (MODCALC_JOURNAL_MAX_BYTES) rotates;
#  - SIGTERM and "q" end with status 0 and the lines in the file;
#  - a journal of junk, invalid UTF-8 and no final line break, 2 GB in size, shows its valid tail;
#  - no journal folder, a full disk, a second window: one line on stderr, a working calculator;
#  - --no-journal writes nothing.
# Usage: journalrun.sh <path to modcalc>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$1

for tool in python3 convert compare; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
XDG_STATE_HOME=$work/state
XDG_CONFIG_HOME=$work/config
export XDG_STATE_HOME XDG_CONFIG_HOME
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
journal=$XDG_STATE_HOME/modcalc
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# start NAME [ENV=VALUE ... --] [ARGUMENTS...]: modcalc on a free port, stderr in $work/NAME.err;
# sets port and pid.
start() {
  local name=$1
  shift
  local environment=()
  while [ $# -gt 0 ] && [[ $1 == *=* ]]; do environment+=("$1"); shift; done
  if [ "${1:-}" = -- ]; then shift; fi
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  env "${environment[@]}" "$app" -platform "vnc:size=320x240:port=$port" "$@" \
    >/dev/null 2>"$work/$name.err" &
  pid=$!
  pids+=("$pid")
}
vnc() { python3 "$here/vncclient.py" "$port" --timeout 60 "$@" >/dev/null; }
# The inverse of 7 modulo 40 keyed in on the keypad (the algorithm a fresh window starts with).
calculate=(--click 145,125 --click 260,22 --click 265,85 --click 25,85 --click 285,50 --pause 0.5)
press_calculate=(--click 285,50 --pause 0.5)
press_c=(--click 295,20 --pause 0.5)
press_q=(--click 310,130)
table=$'40,7,1,0,0,1,0,0\n7,5,0,1,1,-5,5,5\n5,2,1,-5,-1,6,1,2\n2,1,-1,6,3,-17,2,1\nInverse: 23'

# ends PID STATUS WHAT: the program ended by itself within 10 s with this status.
ends() {
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "$3: still running 10 s later"
  local status=0
  wait "$1" || status=$?
  [ "$status" = "$2" ] || fail "$3: exit status $status, not $2"
}
# The log's part of a picture: the same lines in view give the same pixels.
log_of() { convert "$1" -crop 301x81+10+150 +repage "${1%.ppm}-log.png"; echo "${1%.ppm}-log.png"; }
differing() { compare -metric AE "$(log_of "$work/$1")" "$(log_of "$work/$2")" null: 2>&1 || true; }
file_is() { # FILE TEXT WHAT
  [ "$(cat "$1" 2>/dev/null || echo '<missing>')" = "$2" ] || fail "$3: $1 holds: $(cat "$1" 2>&1)"
}
# What a run printed on stderr, but for the vnc platform's own greeting.
said() { grep -v '^QVncServer created on port' "$work/$1.err" || true; }
quiet() { [ -z "$(said "$1")" ] || fail "$1 printed: $(said "$1")"; }
one_line() { # NAME PATTERN: stderr is exactly one line, matching
  [ "$(said "$1" | wc -l)" = 1 ] && said "$1" | grep -Eq "$2" \
    || fail "$1 should print one line like '$2', printed: $(said "$1")"
}

echo "== calculate, SIGKILL, start again"
start empty
vnc --pause 0.5 --snapshot "$work/empty.ppm" "${press_q[@]}"
ends "$pid" 0 "q on an empty log"
rm -rf "$journal"
start first
vnc "${calculate[@]}" --snapshot "$work/calculated.ppm"
kill -KILL "$pid"
ends "$pid" 137 "SIGKILL"
file_is "$journal/log.txt" "$table" "after SIGKILL"
start again
vnc --pause 1 --snapshot "$work/again.ppm"
[ "$(differing calculated.ppm again.ppm)" = 0 ] || fail "the log after the restart differs from the log before SIGKILL"
[ "$(differing empty.ppm again.ppm)" != 0 ] || fail "the log is empty after the restart"
quiet first
quiet again

echo "== c keeps the journal as log.1.txt"
vnc "${press_c[@]}" --snapshot "$work/cleared.ppm" "${press_q[@]}"
ends "$pid" 0 "q after c"
[ "$(differing empty.ppm cleared.ppm)" = 0 ] || fail "c did not empty the log"
file_is "$journal/log.1.txt" "$table" "log.1.txt after c"
file_is "$journal/log.txt" "" "log.txt after c"

echo "== a small size bound rotates the journal"
rm -rf "$journal"
# A calculation is 83 bytes: the second passes the bound, the third starts the new file.
start bound MODCALC_JOURNAL_MAX_BYTES=100
vnc "${calculate[@]}" "${press_calculate[@]}" "${press_calculate[@]}" "${press_q[@]}"
ends "$pid" 0 "q with a small size bound"
file_is "$journal/log.1.txt" "$table"$'\n'"$table" "the rotated journal"
file_is "$journal/log.txt" "$table" "the journal after rotating"
[ -e "$journal/log.txt.continues" ] || fail "no mark that log.txt goes on from log.1.txt"

echo "== SIGTERM"
rm -rf "$journal"
start term
vnc "${calculate[@]}"
kill -TERM "$pid"
ends "$pid" 0 "SIGTERM"
file_is "$journal/log.txt" "$table" "after SIGTERM"
quiet term

echo "== a journal of junk, 2 GB, without a final line break"
rm -rf "$journal"
mkdir -p "$journal"
printf '%s\n' "$table" >"$work/clean.txt"
python3 - "$journal/log.txt" "$table" <<'PY'
import sys
path, table = sys.argv[1], sys.argv[2].encode()
with open(path, "wb") as f:
    f.write(b"old line\n\xff\xfe binary\n")
    f.truncate(2 * 1024 ** 3)  # a hole: no disk space taken
    f.seek(0, 2)
    f.write(b"\n\x00\x01\x02\n" + table.replace(b"\n7,5", b"\n\xc3\x28 junk\n7,5"))
PY
start junk
vnc --pause 1 --snapshot "$work/junk.ppm" "${press_q[@]}"
ends "$pid" 0 "q after starting with a junk journal"
[ "$(differing again.ppm junk.ppm)" = 0 ] || fail "a junk journal does not show its valid tail"
quiet junk

echo "== no journal folder"
rm -rf "$journal"
mkdir -p "$XDG_STATE_HOME"
echo file >"$journal"
start nofolder
vnc "${calculate[@]}" --snapshot "$work/nofolder.ppm" "${press_q[@]}"
ends "$pid" 0 "q without a journal folder"
[ "$(differing calculated.ppm nofolder.ppm)" = 0 ] || fail "no calculation without a journal folder"
one_line nofolder "^modcalc: cannot create the folder .*; this window keeps no journal$"

echo "== a full disk"
rm -rf "$journal"
mkdir -p "$journal"
ln -s /dev/full "$journal/log.txt"
start full
vnc "${calculate[@]}" --snapshot "$work/full.ppm" "${press_calculate[@]}" "${press_q[@]}"
ends "$pid" 0 "q on a full disk"
[ "$(differing calculated.ppm full.ppm)" = 0 ] || fail "no calculation on a full disk"
one_line full "^modcalc: cannot write .*log.txt \(No space left on device\); this window keeps no journal$"

echo "== a second window"
rm -rf "$journal"
start one
first_port=$port first_pid=$pid
vnc --pause 0.5
start two
vnc "${calculate[@]}" --snapshot "$work/two.ppm" "${press_q[@]}"
ends "$pid" 0 "q in the second window"
[ "$(differing calculated.ppm two.ppm)" = 0 ] || fail "no calculation in the second window"
one_line two "is in use by another modcalc \(process $first_pid\); this window keeps no journal$"
file_is "$journal/log.txt" "" "the first window's journal after the second one calculated"
port=$first_port
vnc "${calculate[@]}" "${press_q[@]}"
ends "$first_pid" 0 "q in the first window"
file_is "$journal/log.txt" "$table" "the first window's journal"
quiet one

echo "== --no-journal"
rm -rf "$journal"
start nojournal -- --no-journal
vnc "${calculate[@]}" "${press_q[@]}"
ends "$pid" 0 "q with --no-journal"
[ ! -e "$journal" ] || fail "--no-journal made $(ls "$journal")"
quiet nojournal

echo "journal: kept through SIGKILL, SIGTERM and q, rotated by c and by size; junk, no folder," \
     "a full disk, a second window and --no-journal leave a working calculator"
