#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs modcalc on Qt's vnc platform (a 320x240 screen, on a free local port) and uses it through
# tests/vncclient.py as a person at a VNC viewer would: key in 7 > 4 0, calculate (the inverse of
# 7 modulo 40), save a picture of the screen, press "q". The program must then end with status 0
# and its journal (in a temporary XDG_STATE_HOME) hold the calculation.
# Extra platform options (":mmsize=57x43") come from VNC_OPTIONS.
# Usage: vncrun.sh <picture.ppm> <program> [arguments...]   (program may be an emulator command)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
picture=$1
shift

fail() { echo "FAIL: $*" >&2; exit 1; }
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
# The journal and any settings go to temporary folders, never to the real home.
XDG_STATE_HOME=$(mktemp -d)
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_STATE_HOME XDG_CONFIG_HOME
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
log="${picture%.*}.log"
"$@" -platform "vnc:size=320x240:port=$port${VNC_OPTIONS:-}" >"$log" 2>&1 &
app_pid=$!
trap 'kill "$app_pid" 2>/dev/null || true; rm -rf "$XDG_STATE_HOME" "$XDG_CONFIG_HOME"' EXIT

python3 "$here/vncclient.py" "$port" --timeout 60 \
  --click 145,125 --click 260,22 --click 265,85 --click 25,85 --click 285,50 \
  --snapshot "$picture" --click 310,130 || fail "VNC session failed; the program said: $(cat "$log")"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "still running 10 s after q"
status=0
wait "$app_pid" || status=$?
[ "$status" = 0 ] || fail "exit status $status after q; the program said: $(cat "$log")"
# The calculation's lines are in the journal, which "q" left on the disk.
[ "$(tail -n 1 "$XDG_STATE_HOME/modcalc/log.txt" 2>&1)" = "Inverse: 23" ] \
  || fail "the journal does not end with the calculation: $(cat "$XDG_STATE_HOME/modcalc/log.txt" 2>&1)"
echo "vnc: calculated, picture in $picture, quit with status 0 after q"
