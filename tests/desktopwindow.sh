#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program on X11 with a window manager (openbox in Xvfb), as on a desktop:
#  - without options the window is an ordinary one: titled "modcalc", framed, resizable;
#  - the first start opens at 320x240 on a screen under 960 pixels high, at 640x480 on a taller one;
#  - the 320x240 face scales with the window, kept 4:3 and centred: the inverse of 7 modulo 40
#    clicked at 1x, at 2x and in windows of other shapes leaves the same journal;
#  - Ctrl+Plus and Ctrl+Minus step the size (4:3, never under 320x240), Ctrl+0 goes back to the
#    first-start size;
#  - "q" ends with status 0, and the next start comes back at the same size and place;
#  - with --device the window is the frameless 320x240 one titled "MainWindow".
# With SCREENSHOT_DIR=<folder> it also saves a picture of the 2x window with its frame.
# Usage: desktopwindow.sh <path to modcalc>
set -euo pipefail
app=$1

tools=(Xvfb openbox xdotool xwininfo xprop)
[ -n "${SCREENSHOT_DIR:-}" ] && tools+=(import)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done

fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=tests/xvfb.sh
source "$(dirname "$0")/xvfb.sh"

# Journals, settings and the window manager's home are temporary folders, never the real home.
work=$(mktemp -d)
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
xvfb_pid='' wm_pid='' app_pid=''
stop_screen() {
  local pid
  for pid in $app_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $app_pid $wm_pid $xvfb_pid; do wait "$pid" 2>/dev/null || true; done
  app_pid='' wm_pid='' xvfb_pid=''
}
cleanup() {
  stop_screen
  rm -rf "$work"
}
trap cleanup EXIT

# poll TRIES COMMAND...: runs COMMAND every 0.1 s until it succeeds, at most TRIES times.
poll() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}

managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# screen WxH: a new Xvfb of that size with openbox managing it; settings start empty.
screen() {
  stop_screen
  start_xvfb "$1" "$work"
  mkdir -p "$work/wm"
  HOME=$work/wm XDG_CONFIG_HOME=$work/wm/config XDG_CACHE_HOME=$work/wm/cache \
    XDG_DATA_HOME=$work/wm/data openbox --sm-disable >"$work/wm.err" 2>&1 &
  wm_pid=$!
  poll 100 managed || fail "openbox did not start on $DISPLAY: $(cat "$work/wm.err")"
  XDG_CONFIG_HOME=$(mktemp -d "$work/config.XXXX")
  export XDG_CONFIG_HOME
}

# start TITLE [ARGUMENTS...]: modcalc with a journal folder of its own ($state); waits for its
# visible window of exactly that title ($win) and for the size to settle.
start() {
  local title=$1
  shift
  state=$(mktemp -d "$work/state.XXXX")
  XDG_STATE_HOME=$state QT_QPA_PLATFORM=xcb "$app" "$@" 2>"$work/app.err" &
  app_pid=$!
  win=
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "modcalc${*:+ $*} exited before showing its window: $(cat "$work/app.err")"
    sleep 0.1
  done
  [ -n "$win" ] || fail "modcalc${*:+ $*} showed no window titled $title"
  settle
}

size() { xwininfo -id "$win" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
place() {
  xwininfo -id "$win" 2>/dev/null \
    | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}'
}
is() { [ "$("$1")" = "$2" ]; }
isnt() { [ "$("$1")" != "$2" ]; }
# settle: waits until size and place read the same twice in a row.
settle() {
  local was='' is
  for _ in $(seq 50); do
    is="$(size) $(place)"
    [ "$is" = "$was" ] && return 0
    was=$is
    sleep 0.1
  done
}
expect_size() { # WxH WHAT
  poll 50 is size "$1" || fail "$2: the window is $(size), not $1"
}

# press X Y: clicks what the 320x240 face has at (X,Y), scaled by s = min(W/320, H/240) and
# centred in the window's W x H.
press() {
  local at
  at=$(xwininfo -id "$win" | awk -v x="$1" -v y="$2" '/Width:/ {w=$2} /Height:/ {h=$2}
    END {s = w / 320 < h / 240 ? w / 320 : h / 240
         printf "%d %d", (w - 320 * s) / 2 + x * s, (h - 240 * s) / 2 + y * s}')
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $at click 1
  sleep 0.2
}
# The inverse of 7 modulo 40 (the start-up algorithm): 7 > 4 0 calculate.
key_inverse() { press 145 125; press 260 22; press 265 85; press 25 85; press 285 50; }

# journal NAME: waits for the result line in this run's journal and keeps its lines as the log
# shows them as $work/NAME: without the press's record (the line that starts with the record
# separator), which holds the time of the press.
journal() {
  local file=$state/modcalc/log.txt
  poll 50 grep -qsE '^(Inverse|Error)' "$file" \
    || fail "$1: no result line in the journal: $(cat "$file" 2>/dev/null || echo '<no file>')"
  [ "$(grep -ac $'^\x1e' "$file")" = 1 ] || fail "$1: not one press's record: $(cat -v "$file")"
  grep -av $'^\x1e' "$file" >"$work/$1"
}
same_journal() { # NAME: the journal kept as NAME is the one the clicks at 1x left
  diff -u --label 1x "$work/at1x" --label "$1" "$work/$1" >&2 \
    || fail "$1: the journal differs from the one clicked at 1x"
}

ended() { ! kill -0 "$app_pid" 2>/dev/null; }
# quit: "q" on the face; the program must end with status 0.
quit() {
  press 310 130
  poll 50 ended || fail "modcalc still running after q at $(size)"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" = 0 ] || fail "exit status $status after q: $(cat "$work/app.err")"
}

# zoom KEY...: the keys pressed on the window must change its size; $now is the new size.
zoom() {
  local before
  before=$(size)
  xdotool windowactivate --sync "$win" key "$@"
  poll 50 isnt size "$before" || fail "$* at $before did not change the window's size"
  settle
  now=$(size)
}
# grown SMALL LARGE: LARGE is larger than SMALL both ways and 4:3.
grown() {
  local sw sh lw lh
  IFS=x read -r sw sh <<<"$1"
  IFS=x read -r lw lh <<<"$2"
  ((lw > sw && lh > sh && lw * 3 == lh * 4))
}

# The first start on a screen under 960 pixels high: 1x, in an ordinary framed window.
screen 1280x900
start modcalc
expect_size 320x240 "first start on a 1280x900 screen"
extents=$(xprop -id "$win" _NET_FRAME_EXTENTS)
[[ $extents == *=* ]] || fail "the window manager put no frame on the window: $extents"
read -r left right top bottom < <(sed 's/.*= //; s/,/ /g' <<<"$extents")
((left + right + top + bottom > 0)) || fail "the window has no frame: $extents"
key_inverse
journal at1x
# Checked on its own: the table starts from 40 and 7, and the result is 7's inverse modulo 40.
first=$(head -n 1 "$work/at1x")
last=$(tail -n 1 "$work/at1x")
{ [[ $first == 40,7,* && $last =~ ^Inverse:\ ([0-9]+)$ ]] && ((7 * BASH_REMATCH[1] % 40 == 1)); } \
  || fail "7 > 4 0 calculate clicked at 1x left this journal: $(cat "$work/at1x")"

# The zoom keys: Ctrl+Minus stops at 320x240, each Ctrl+Plus grows, Ctrl+Minus steps back.
zoom ctrl+minus ctrl+plus
one=$now
grown 320x240 "$one" || fail "Ctrl+Minus, Ctrl+Plus at 320x240 gave $one, not larger and 4:3"
zoom ctrl+plus
grown "$one" "$now" || fail "Ctrl+Plus at $one gave $now, not larger and 4:3"
zoom ctrl+minus
[ "$now" = "$one" ] || fail "Ctrl+Minus after Ctrl+Plus from $one gave $now"
zoom ctrl+0
[ "$now" = 320x240 ] || fail "Ctrl+0 gave $now, not the first-start size 320x240"

# Other sizes and shapes: each is quit with "q" where it is drawn, comes back at the same size
# and place, and takes the same clicks (scaled and shifted) to the same journal.
corner=100
for shape in 640x480 800x480 640x600; do
  xdotool windowsize "$win" "${shape%x*}" "${shape#*x}"
  expect_size "$shape" "resizing with xdotool (is the window resizable?)"
  before=$(place)
  xdotool windowmove "$win" "$corner" "$((corner / 2))"
  poll 50 isnt place "$before" || fail "the window did not move from $before"
  settle
  where=$(place)
  corner=$((corner + 60))
  quit
  [ -s "$XDG_CONFIG_HOME/modcalc/modcalc.conf" ] || fail "no settings in $XDG_CONFIG_HOME/modcalc"
  start modcalc
  expect_size "$shape" "started again after quitting at $shape"
  poll 20 is place "$where" || fail "started again after quitting at $where, the window is at $(place)"
  key_inverse
  journal "at$shape"
  same_journal "at$shape"
done
zoom ctrl+0
[ "$now" = 320x240 ] || fail "Ctrl+0 at ${shape} gave $now, not the first-start size 320x240"
quit

# The first start on a screen at least 960 pixels high: 2x.
screen 1280x1024
start modcalc
expect_size 640x480 "first start on a 1280x1024 screen"
key_inverse
journal first2x
same_journal first2x
if [ -n "${SCREENSHOT_DIR:-}" ]; then
  read -r left right top bottom < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
  IFS=, read -r x y <<<"$(place)"
  mkdir -p "$SCREENSHOT_DIR"
  import -window root -crop "$((640 + left + right))x$((480 + top + bottom))+$((x - left))+$((y - top))" \
    +repage "$SCREENSHOT_DIR/desktop-2x.png"
fi
zoom ctrl+plus
grown 640x480 "$now" || fail "Ctrl+Plus at 640x480 gave $now, not larger and 4:3"
zoom ctrl+0
[ "$now" = 640x480 ] || fail "Ctrl+0 gave $now, not the first-start size 640x480"
quit

# --device: the frameless 320x240 window of the device, even here.
start MainWindow --device
expect_size 320x240 "--device on a 1280x1024 screen"
hints=$(xprop -id "$win" _MOTIF_WM_HINTS)
[[ $hints == *=* ]] || fail "--device window sets no Motif hints: $hints"
read -r flags _ decorations _ < <(sed 's/.*= //; s/,/ /g' <<<"$hints")
(((flags & 2) != 0 && decorations == 0)) || fail "--device window asks for decorations: $hints"
quit

echo "desktop window: framed, first start 320x240 and 640x480, same journal at 1x, 2x," \
  "800x480 and 640x600, zoom keys, size and place kept, --device frameless"
