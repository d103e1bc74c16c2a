#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program in a real X server (Xvfb) as a user would, with the device's face
# (--device; desktopwindow.sh tests the desktop window): the window must come up 320x240 without
# decorations, take a calculation keyed in on its own buttons and again on the
# keyboard, look pixel for pixel as docs/screenshot.png shows it, and end with exit status 0 when
# "q" is clicked. With SCREENSHOT=<file.png> it also saves what the screen shows.
# Usage: realwindow.sh <path to modcalc> [Qt major version, 6 unless given]
set -euo pipefail
app=$1
qt_major=${2:-6}

for tool in Xvfb xdotool xwininfo xprop import convert compare; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done

fail() { echo "FAIL: $*" >&2; exit 1; }

# The journal and any settings go to temporary folders, never to the real home.
XDG_STATE_HOME=$(mktemp -d)
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_STATE_HOME XDG_CONFIG_HOME
server=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$XDG_STATE_HOME" "$XDG_CONFIG_HOME" "$server"
}
trap cleanup EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
# shellcheck source=tests/xvfb.sh
source "$(dirname "$0")/../xvfb.sh"
start_xvfb 400x300 "$server"

QT_QPA_PLATFORM=xcb "$app" --device &
app_pid=$!

window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^modcalc$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "modcalc exited before showing its window"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled MainWindow appeared"

info=$(xwininfo -id "$window")
width=$(awk '/Width:/ {print $2}' <<<"$info")
height=$(awk '/Height:/ {print $2}' <<<"$info")
[ "$width" = 320 ] && [ "$height" = 240 ] || fail "window is ${width}x${height}, not 320x240"

# Qt asks the window manager for no decorations through the Motif hints (flags, functions,
# decorations, ...): the decorations flag 0x2 set and the decorations field 0.
hints=$(xprop -id "$window" _MOTIF_WM_HINTS)
read -r flags _ decorations _ < <(sed 's/.*= //; s/,/ /g' <<<"$hints")
(( (flags & 2) != 0 && decorations == 0 )) || fail "window asks for decorations: $hints"

# Key in 7 and 40 on the window's own buttons and calculate the inverse (the start-up algorithm).
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.2; }
click 145 125 # 7
click 260 22  # >
click 265 85  # 4
click 25 85   # 0
click 285 50  # calculate
# The device's face is the form, pixel for pixel: with Qt 6 the same picture as docs/screenshot.png,
# the README's picture of it, with Qt 5 (which draws its text otherwise) as
# tests/data/device-face-qt5.png, whatever the desktop face and the log learn.
shot=$(mktemp --suffix=.png)
import -window "$window" "$shot"
if [ -n "${SCREENSHOT:-}" ]; then
  cp "$shot" "$SCREENSHOT"
fi
here=$(cd "$(dirname "$0")" && pwd)
expected=$here/../../docs/screenshot.png
[ "$qt_major" = 5 ] && expected=$here/../data/device-face-qt5.png
pixels=$(compare -metric AE "$shot" "$expected" null: 2>&1 || true)
rm -f "$shot"
[ "$pixels" = 0 ] || fail "the device face differs from $(basename "$expected") in $pixels pixels"

# The physical keyboard: the same numbers typed give the same fields and log as the keypad did.
# Compared on the screen: the row of fields and the log, without the buttons (whose focus frame
# follows the last click).
shots=$(mktemp -d)
shoot() { # name: fields and log of the window as shown now
  import -window "$window" "$shots/$1.png"
  convert "$shots/$1.png" -crop 240x25+10+10 +repage "$shots/$1-fields.png"
  convert "$shots/$1.png" -crop 301x81+10+150 +repage "$shots/$1-log.png"
}
differing() { # name name: how many pixels of fields and log differ
  local a b
  a=$(compare -metric AE "$shots/$1-fields.png" "$shots/$2-fields.png" null: 2>&1 || true)
  b=$(compare -metric AE "$shots/$1-log.png" "$shots/$2-log.png" null: 2>&1 || true)
  echo $((a + b))
}
shoot keypad
click 295 20  # c: empties field 2 and the log
shoot cleared
[ "$(differing keypad cleared)" != 0 ] || fail "c changed nothing on the screen"
xdotool key --delay 100 4 0 Return
sleep 0.3
shoot typed
[ "$(differing keypad typed)" = 0 ] || fail "typing 4 0 Return did not redo the calculation"
xdotool key --delay 100 space q
sleep 0.3
shoot keys
[ "$(differing keypad keys)" = 0 ] || fail "a key pressed the focused c button"
# Escape empties the active field, and leaves the log as it is.
xdotool key Escape
sleep 0.3
shoot escaped
[ "$(compare -metric AE "$shots/keys-log.png" "$shots/escaped-log.png" null: 2>&1 || true)" = 0 ] \
  || fail "Escape changed the log"
[ "$(differing keys escaped)" != 0 ] || fail "Escape did not empty the active field"
rm -rf "$shots"

click 310 130 # q
status=0
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "modcalc still running after q"
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 0 ] || fail "exit status $status after q"
echo "real window: 320x240, undecorated, calculated by keypad and keyboard, quit with status 0"
