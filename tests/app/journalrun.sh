#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The journal with the real program, on Qt's vnc platform, used through tests/vncclient.py as a
# person at a VNC viewer would (clicks on the keypad, pictures of the screen), each run with its
# own temporary XDG_STATE_HOME:
#  - a calculation is in the journal at once: killed with SIGKILL and started again, the program
#    shows the same log (the log's part of the pictures is the same) and the file holds the lines;
#    the new run's first press comes after a line that marks the restart;
#    a capped press (100,001 lines) killed as soon as its calculation is in the file keeps them all;
#  - the lock dies with the process: "q" or SIGKILL, then a new start keeps the journal, also
#    under a /proc that shows no other process (a private mount namespace) and as PID 1;
#  - "c" keeps generations, and "c" on an empty log replaces none; a small size bound
#    (MODCALC_JOURNAL_MAX_BYTES) rotates into numbered generations, and a restart after it shows
#    the session as before;
#  - the files are 0600 in a 0700 folder under umask 022;
#  - SIGTERM and "q" end with status 0 and the lines in the file; "q" with a press a full disk
#    holds back ends with status 1 and the press's lines on standard error;
#  - a journal of junk, invalid UTF-8 and no final line break, 2 GB in size, shows its valid tail;
#  - no journal folder, a symbolic link for log.txt, a second window: one line on stderr, a
#    working calculator; a disk that fills and is freed again: one line as the journal stops, one
#    as it goes on, every calculation in the file;
#  - --no-journal writes nothing.
# The namespace cases need unshare (root); they are skipped with a message where it is refused.
# Usage: journalrun.sh <path to modcalc>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$1

for tool in python3 convert compare; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }
umask 022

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
# sets port and pid. The command in the array launcher, if any, starts it.
launcher=()
start() {
  local name=$1
  shift
  local environment=()
  while [ $# -gt 0 ] && [[ $1 == *=* ]]; do environment+=("$1"); shift; done
  if [ "${1:-}" = -- ]; then shift; fi
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  env "${environment[@]}" "${launcher[@]}" "$app" -platform "vnc:size=320x240:port=$port" "$@" \
    >/dev/null 2>"$work/$name.err" &
  pid=$!
  pids+=("$pid")
}
vnc() { python3 "$here/../vncclient.py" "$port" --timeout 60 "$@" >/dev/null; }
# The inverse of 7 modulo 40 keyed in on the keypad (the algorithm a fresh window starts with).
calculate=(--click 145,125 --click 260,22 --click 265,85 --click 25,85 --click 285,50 --pause 0.5)
press_calculate=(--click 285,50 --pause 0.5)
press_c=(--click 295,20 --pause 0.5)
# A click on the notice that c shows over the log (its Undo clear button for a few seconds)
# takes it away, so that the log itself is seen.
dismiss_notice=(--click 60,158 --pause 0.3)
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
# The same, but for the shade of the text: lines restored from an earlier session are drawn in
# grey, less than half way to the background, and the fuzz counts a pixel as the same when only
# that shade differs, while text against background still differs.
differing_text() {
  compare -metric AE -fuzz 50% "$(log_of "$work/$1")" "$(log_of "$work/$2")" null: 2>&1 || true
}
# A journal's lines as the log shows them: without the presses' records, the lines that start
# with the record separator.
shown_lines() { grep -av $'^\x1e' "$1" 2>/dev/null || true; }
records_in() { grep -ac $'^\x1e' "$1" 2>/dev/null || true; }
file_is() { # FILE TEXT WHAT: the file's shown lines are TEXT
  [ -e "$1" ] || fail "$3: $1 is missing"
  [ "$(shown_lines "$1")" = "$2" ] || fail "$3: $1 holds: $(cat -v "$1" 2>&1)"
}
# What a run printed on stderr, but for the vnc platform's own greeting and the note of the
# sanitizers' leak check that, as PID 1 of a namespace, it cannot stop the other threads.
said() {
  grep -Ev '^(QVncServer created on port|==[0-9]+==Running thread [0-9]+ was not suspended)' \
    "$work/$1.err" || true
}
quiet() { [ -z "$(said "$1")" ] || fail "$1 printed: $(said "$1")"; }
# NAME: the window shows that it keeps no journal (a line in the log, on the device's face too)
# before a calculation, and the calculation after it; then q.
notice_then_calculate() {
  vnc --pause 1 --snapshot "$work/$1-notice.ppm" "${calculate[@]}" --snapshot "$work/$1.ppm" \
    "${press_q[@]}"
  ends "$pid" 0 "q in $1"
  [ "$(differing empty.ppm "$1-notice.ppm")" != 0 ] || fail "$1: the log does not say that there is no journal"
  [ "$(differing "$1-notice.ppm" "$1.ppm")" != 0 ] || fail "$1: no calculation"
}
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
[ "$(records_in "$journal/log.txt")" = 1 ] || fail "after SIGKILL: the press's record is missing"
start again
vnc --pause 1 --snapshot "$work/again.ppm"
[ "$(differing_text calculated.ppm again.ppm)" = 0 ] || fail "the log after the restart differs from the log before SIGKILL"
[ "$(differing calculated.ppm again.ppm)" != 0 ] || fail "the restored lines are not set apart from today's"
[ "$(differing empty.ppm again.ppm)" != 0 ] || fail "the log is empty after the restart"
# The new run's first press comes after the line that marks the restart, not shown.
vnc "${calculate[@]}"
file_is "$journal/log.txt" "$table"$'\n'"$table" "a press after the restart"
grep -a $'^\x1e' "$journal/log.txt" | sed -n 2p | grep -Eq $'^\x1estarted [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' \
  || fail "no restart line before the new run's press: $(cat -v "$journal/log.txt")"
quiet first
quiet again

echo "== c keeps generations; c on an empty log replaces none"
vnc "${press_c[@]}" --snapshot "$work/noticed.ppm" "${dismiss_notice[@]}" --snapshot "$work/cleared.ppm" \
  "${press_c[@]}" "${press_c[@]}" "${press_q[@]}"
ends "$pid" 0 "q after c"
[ "$(differing empty.ppm cleared.ppm)" = 0 ] || fail "c did not empty the log"
[ "$(differing empty.ppm noticed.ppm)" != 0 ] || fail "c showed no Undo clear over the log"
file_is "$journal/log.1.txt" "$table"$'\n'"$table" "log.1.txt after c three times"
file_is "$journal/log.txt" "" "log.txt after c"
start generations
vnc "${calculate[@]}" "${press_c[@]}" "${press_q[@]}"
ends "$pid" 0 "q after a calculation and c"
file_is "$journal/log.2.txt" "$table"$'\n'"$table" "log.2.txt after the next session's c"
file_is "$journal/log.1.txt" "$table" "log.1.txt after the next session's c"

echo "== private files under umask 022"
for file in log.txt log.1.txt log.2.txt log.lock; do
  [ "$(stat -c %a "$journal/$file")" = 600 ] || fail "$file has mode $(stat -c %a "$journal/$file")"
done
[ "$(stat -c %a "$journal")" = 700 ] || fail "the folder has mode $(stat -c %a "$journal")"

echo "== a capped press killed as soon as its calculation is in the file"
rm -rf "$journal"
start capped
# n nine times to primitiv, c for field 1 (power preset it), 400000 > 1000000, calculate.
steps=()
for _ in $(seq 9); do steps+=(--click 300,80); done
steps+=(--click 295,20 --click 265,85)
for _ in $(seq 5); do steps+=(--click 25,85); done
steps+=(--click 260,22 --click 85,85)
for _ in $(seq 6); do steps+=(--click 25,85); done
vnc --pause 0.5 "${steps[@]}" --pause 0.3
file_is "$journal/log.txt" "" "the journal before the capped press"
python3 "$here/../vncclient.py" "$port" --timeout 60 --click 285,50 >/dev/null &
clicker=$!
for _ in $(seq 600); do
  tail -c 100 "$journal/log.txt" 2>/dev/null | grep -q 'Error: trace longer than 100000 lines' && break
  sleep 0.05
done
kill -KILL "$pid"
ends "$pid" 137 "SIGKILL after a capped press"
wait "$clicker" || true
[ "$(shown_lines "$journal/log.txt" | wc -l)" = 100001 ] \
  || fail "the capped press left $(shown_lines "$journal/log.txt" | wc -l) lines"
[ "$(records_in "$journal/log.txt")" = 1 ] || fail "the capped press's record is missing"
[ "$(tail -n 1 "$journal/log.txt")" = "Error: trace longer than 100000 lines" ] || fail "the capped press's last line is missing"

echo "== a small size bound rotates the journal into generations; a restart shows them all"
rm -rf "$journal"
# A calculation is 83 bytes and its record line some 70 more: the second passes the bound, the
# third starts the new file, the fourth passes it again, the fifth starts the next one.
start bound MODCALC_JOURNAL_MAX_BYTES=200
vnc "${calculate[@]}" "${press_calculate[@]}" "${press_calculate[@]}" "${press_calculate[@]}" \
  "${press_calculate[@]}" --snapshot "$work/bound.ppm" "${press_q[@]}"
ends "$pid" 0 "q with a small size bound"
file_is "$journal/log.2.txt" "$table"$'\n'"$table" "the older rotated journal"
file_is "$journal/log.1.txt" "$table"$'\n'"$table" "the newer rotated journal"
file_is "$journal/log.txt" "$table" "the journal after rotating"
for generation in log.txt log.1.txt; do
  [ "$(head -n 1 "$journal/$generation")" = $'\x1e'continues ] \
    || fail "$generation does not start with its continues line: the session's generations are not chained"
done
# log.txt holds the last calculation alone: a restart shows the session's five, as the window
# did before q (the same lines in view, the same scroll bar), not one as after the first restart.
start boundagain MODCALC_JOURNAL_MAX_BYTES=200
vnc --pause 1 --snapshot "$work/boundagain.ppm" "${press_q[@]}"
ends "$pid" 0 "q after a restart with a small size bound"
[ "$(differing_text bound.ppm boundagain.ppm)" = 0 ] \
  || fail "the log after a restart differs from the log before q: the rotated generations are not read back"
[ "$(differing_text again.ppm boundagain.ppm)" != 0 ] \
  || fail "the log after a restart shows one calculation, the one in log.txt"
quiet bound
quiet boundagain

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
notice_then_calculate nofolder
one_line nofolder "^modcalc: cannot create the folder .*; this window keeps no journal$"

echo "== log.txt a symbolic link"
rm -rf "$journal"
mkdir -p "$journal"
ln -s /dev/full "$journal/log.txt"
start symlink
notice_then_calculate symlink
one_line symlink "^modcalc: cannot open .*log.txt \(a symbolic link, not a regular file\); this window keeps no journal$"

echo "== a second window"
rm -rf "$journal"
start one
first_port=$port first_pid=$pid
vnc --pause 0.5
start two
notice_then_calculate two
one_line two "is in use by another modcalc \(process $first_pid\); this window keeps no journal$"
file_is "$journal/log.txt" "" "the first window's journal after the second one calculated"
port=$first_port
vnc "${calculate[@]}" "${press_q[@]}"
ends "$first_pid" 0 "q in the first window"
file_is "$journal/log.txt" "$table" "the first window's journal"
quiet one

if ! unshare -m true 2>/dev/null || ! unshare --pid --fork true 2>/dev/null; then
  echo "SKIP: unshare is refused here (it needs root): the lock under a restricted /proc and as" \
       "PID 1, and a disk that fills, are not tested"
else
  echo "== q, then start again, three times, under a /proc that shows only the own processes"
  rm -rf "$journal"
  # As the device's unit restricts it, in a PID namespace of its own (where every start has the
  # same process ID, 1, as in a container).
  launcher=(unshare -m --pid --fork --kill-child=SIGKILL
    sh -c 'mount -t proc -o subset=pid,hidepid=invisible proc /proc && exec "$0" "$@"')
  for session in 1 2 3; do
    start "hidden$session"
    vnc "${calculate[@]}" "${press_q[@]}"
    ends "$pid" 0 "q in session $session under a restricted /proc"
    quiet "hidden$session"
  done
  file_is "$journal/log.txt" "$table"$'\n'"$table"$'\n'"$table" "three sessions under a restricted /proc"

  echo "== as PID 1: SIGKILL, then start again, and q"
  rm -rf "$journal"
  launcher=(unshare --pid --fork --mount-proc --kill-child=SIGKILL)
  start pid1
  vnc "${calculate[@]}"
  kill -KILL "$pid"
  ends "$pid" 137 "SIGKILL of PID 1"
  # The kernel ends the program itself an instant later.
  for _ in $(seq 50); do flock -n "$journal/log.lock" true && break; sleep 0.1; done
  for session in 2 3; do
    start "pid1again$session"
    vnc "${calculate[@]}" "${press_q[@]}"
    ends "$pid" 0 "q as PID 1"
    quiet "pid1again$session"
  done
  file_is "$journal/log.txt" "$table"$'\n'"$table"$'\n'"$table" "three sessions as PID 1"

  echo "== a disk that fills and is freed again"
  rm -rf "$journal"
  mkdir -p "$journal"
  # A 16 KiB tmpfs in a mount namespace of the program's own: the lock takes a page, the filler
  # the other three.
  launcher=(unshare -m sh -c 'mount -t tmpfs -o size=16k tmpfs "$MODCALC_TEST_JOURNAL" &&
    head -c 12288 /dev/zero >"$MODCALC_TEST_JOURNAL/filler"; exec "$0" "$@"')
  start full MODCALC_TEST_JOURNAL="$journal" --
  vnc "${calculate[@]}" "${press_calculate[@]}"
  [ "$(said full | wc -l)" = 1 ] && said full | grep -Eq "^modcalc: cannot write .*log.txt \(No space left on device\); the journal tries again at the next calculation$" \
    || fail "a full disk should say that the journal stopped, said: $(said full)"
  nsenter --target "$pid" --mount rm "$journal/filler"
  vnc "${press_calculate[@]}"
  # The two calculations the full disk refused come first.
  [ "$(nsenter --target "$pid" --mount cat "$journal/log.txt" | grep -av $'^\x1e')" \
    = "$table"$'\n'"$table"$'\n'"$table" ] \
    || fail "after the disk was freed the journal holds: $(nsenter --target "$pid" --mount cat -v "$journal/log.txt")"
  [ "$(nsenter --target "$pid" --mount cat "$journal/log.txt" | grep -ac $'^\x1e')" = 3 ] \
    || fail "after the disk was freed the journal lacks a press's record"
  vnc "${press_q[@]}"
  ends "$pid" 0 "q after the disk was freed"
  said full | sed -n 2p | grep -Eq "^modcalc: .*log.txt is written again$" \
    || fail "the journal did not say that it goes on: $(said full)"

  echo "== q while the full disk holds a press back"
  rm -rf "$journal"
  mkdir -p "$journal"
  start fullquit MODCALC_TEST_JOURNAL="$journal" --
  vnc "${calculate[@]}" "${press_q[@]}"
  ends "$pid" 1 "q with a press no file has"
  # One line says how many and why, then the press under its header, as a saved document has it.
  said fullquit | grep -Eq "^modcalc: 1 press could not be written to the journal \(.*log.txt: No space left on device\); its lines follow$" \
    || fail "q did not say that a press is lost: $(said fullquit)"
  said fullquit | grep -Eq "^── [0-9:]{8}  inverse  Number 7, Euler 40 ──$" \
    || fail "the held press's header is not on standard error: $(said fullquit)"
  [ "$(said fullquit | grep -A5 "^── " | tail -n 5)" = "$table" ] \
    || fail "the held press's lines are not on standard error: $(said fullquit)"
  launcher=()
fi

echo "== --no-journal"
rm -rf "$journal"
start nojournal -- --no-journal
vnc "${calculate[@]}" "${press_q[@]}"
ends "$pid" 0 "q with --no-journal"
[ ! -e "$journal" ] || fail "--no-journal made $(ls "$journal")"
quiet nojournal

echo "journal: kept through SIGKILL, SIGTERM and q, also under a restricted /proc and as PID 1;" \
     "generations by c and by size; private files; junk, no folder, a symbolic link, a second" \
     "window and --no-journal leave a working calculator; a full disk is survived"
