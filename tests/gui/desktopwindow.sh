#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program on X11 with a window manager (openbox in Xvfb), as on a desktop:
#  - without options the window is an ordinary one: titled "modcalc", framed, resizable;
#  - the first start opens at the largest zoom whose 240-pixel-high form times the zoom takes at
#    most two thirds of the screen's height: 1x on a 530-pixel screen, 2x on a 768-pixel one, 3x
#    on a 1080-pixel one; the window is then 240 times the zoom high;
#  - the form's widgets are laid out at the zoom from the window's top left, the fields widened
#    (the controls right of a field moved right with it), the log below taking the rest: the
#    inverse of 7 modulo 40 clicked at 1x, at 2x and in windows of other shapes (larger than the
#    zoom needs, so the top part stays where it is) leaves the same journal;
#  - Ctrl+Plus and Ctrl+Minus step the zoom (never under 1x), Ctrl+0 goes back to the first-start
#    size;
#  - "q" ends with status 0, and the next start comes back at the same zoom, size and place;
#  - with --device the window is the frameless 320x240 one titled "MainWindow".
# With SCREENSHOT_DIR=<folder> it also saves pictures of the window with its frame: at 1x
# (desktop-1x.png), at 2x (desktop-2x.png) and at 2x in a wide, tall window with the history
# (desktop-wide.png).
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
source "$(dirname "$0")/../xvfb.sh"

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

# measure: reads the layout off the window at the size its zoom opens at: the zoom (the form's
# 240 pixels times it are the window's height) and how much wider than scaled each field is (the
# four fields' widening is what the window has beyond 331 pixels scaled: the calculate button
# reaches x = 321, and the margin right of it is the form's left one, 10).
measure() {
  local w h
  IFS=x read -r w h <<<"$(size)"
  zoom=$(awk -v h="$h" 'BEGIN {print h / 240}')
  widening=$(awk -v w="$w" -v z="$zoom" 'BEGIN {print (w - int(331 * z + 0.5)) / 4}')
  awk -v d="$widening" 'BEGIN {exit !(d >= 0 && d == int(d))}' \
    || fail "the window at $(size) is not a 331x240 layout times $zoom with four fields widened alike"
}
# press X Y W H: clicks the middle of the form's widget at (X,Y), W x H, where the layout puts it:
# every edge times the zoom, moved right by the widening of each field (whose right edges are at
# 61, 121, 181 and 241) left of it.
press() {
  local at
  at=$(awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v z="$zoom" -v d="$widening" '
    function place(x,   n) { n = (x >= 61) + (x >= 121) + (x >= 181) + (x >= 241)
                              return int(x * z + 0.5) + d * n }
    BEGIN { printf "%d %d", (place(x) + place(x + w)) / 2, (int(y * z + 0.5) + int((y + h) * z + 0.5)) / 2 }')
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $at click 1
  sleep 0.2
}
# The inverse of 7 modulo 40 (the start-up algorithm): 7 > 4 0 calculate.
key_inverse() {
  press 130 110 31 31 # 7
  press 250 10 21 26  # >
  press 250 70 31 31  # 4
  press 10 70 31 31   # 0
  press 250 40 71 21  # calculate
}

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
  press 300 120 20 20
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
# grown SMALL LARGE: LARGE is larger than SMALL both ways.
grown() {
  local sw sh lw lh
  IFS=x read -r sw sh <<<"$1"
  IFS=x read -r lw lh <<<"$2"
  ((lw > sw && lh > sh))
}
# high HEIGHT: the window is HEIGHT pixels high (its width follows the fonts).
high() { [ "$(size | cut -dx -f2)" = "$1" ]; }
# shot NAME: with SCREENSHOT_DIR, a picture of the window with its frame.
shot() {
  [ -n "${SCREENSHOT_DIR:-}" ] || return 0
  local left right top bottom x y w h
  read -r left right top bottom < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
  IFS=, read -r x y <<<"$(place)"
  IFS=x read -r w h <<<"$(size)"
  mkdir -p "$SCREENSHOT_DIR"
  import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" \
    +repage "$SCREENSHOT_DIR/$1.png"
}

# The first start on a screen 530 pixels high: 1x, in an ordinary framed window.
screen 1280x530
start modcalc
poll 50 high 240 || fail "first start on a 1280x530 screen: the window is $(size), not 240 high"
first=$(size)
measure
extents=$(xprop -id "$win" _NET_FRAME_EXTENTS)
[[ $extents == *=* ]] || fail "the window manager put no frame on the window: $extents"
read -r left right top bottom < <(sed 's/.*= //; s/,/ /g' <<<"$extents")
((left + right + top + bottom > 0)) || fail "the window has no frame: $extents"
key_inverse
journal at1x
shot desktop-1x
# Checked on its own: the table starts from 40 and 7, and the result is 7's inverse modulo 40.
head=$(head -n 1 "$work/at1x")
last=$(tail -n 1 "$work/at1x")
{ [[ $head == 40,7,* && $last =~ ^Inverse:\ ([0-9]+)$ ]] && ((7 * BASH_REMATCH[1] % 40 == 1)); } \
  || fail "7 > 4 0 calculate clicked at 1x left this journal: $(cat "$work/at1x")"

# The zoom keys: Ctrl+Minus stops at 1x, each Ctrl+Plus grows, Ctrl+Minus steps back.
zoom ctrl+minus ctrl+plus
one=$now
grown "$first" "$one" || fail "Ctrl+Minus, Ctrl+Plus at $first gave $one, not larger"
high 360 || fail "Ctrl+Minus, Ctrl+Plus at 1x gave $one, not 1.5x (360 high)"
zoom ctrl+plus
grown "$one" "$now" || fail "Ctrl+Plus at $one gave $now, not larger"
zoom ctrl+minus
[ "$now" = "$one" ] || fail "Ctrl+Minus after Ctrl+Plus from $one gave $now"
zoom ctrl+0
[ "$now" = "$first" ] || fail "Ctrl+0 gave $now, not the first-start size $first"

# Other sizes and shapes, larger than 1x needs: each is quit with "q" where it is drawn, comes
# back at the same size and place, and takes the same clicks to the same journal.
IFS=x read -r w1 h1 <<<"$first"
corner=100
for shape in "$((w1 + 250))x$h1" "${w1}x$((h1 + 200))" "$((w1 + 120))x$((h1 + 100))"; do
  xdotool windowsize "$win" "${shape%x*}" "${shape#*x}"
  expect_size "$shape" "resizing with xdotool (is the window resizable?)"
  before=$(place)
  xdotool windowmove "$win" "$corner" "$((corner / 4))"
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
[ "$now" = "$first" ] || fail "Ctrl+0 at ${shape} gave $now, not the first-start size $first"
quit

# The first start on a 1366x768 screen: 2x.
screen 1366x768
start modcalc
poll 50 high 480 || fail "first start on a 1366x768 screen: the window is $(size), not 2x (480 high)"
first=$(size)
measure
key_inverse
journal first2x
same_journal first2x
shot desktop-2x
zoom ctrl+plus
grown "$first" "$now" || fail "Ctrl+Plus at $first gave $now, not larger"
zoom ctrl+0
[ "$now" = "$first" ] || fail "Ctrl+0 gave $now, not the first-start size $first"
if [ -n "${SCREENSHOT_DIR:-}" ]; then
  # Wide and tall, with the history beside the log.
  IFS=x read -r w2 h2 <<<"$first"
  xdotool windowsize "$win" "$((w2 + 420))" "$((h2 + 180))"
  expect_size "$((w2 + 420))x$((h2 + 180))" "resizing to a wide window"
  for _ in 1 2 3; do press 250 40 71 21; done
  settle
  shot desktop-wide
fi
quit

# The first start on a 1920x1080 screen: 3x.
screen 1920x1080
start modcalc
poll 50 high 720 || fail "first start on a 1920x1080 screen: the window is $(size), not 3x (720 high)"
measure
key_inverse
journal first3x
same_journal first3x
quit

# --device: the frameless 320x240 window of the device, even here.
start MainWindow --device
expect_size 320x240 "--device on a 1920x1080 screen"
zoom=1 widening=0 # the form as it is
hints=$(xprop -id "$win" _MOTIF_WM_HINTS)
[[ $hints == *=* ]] || fail "--device window sets no Motif hints: $hints"
read -r flags _ decorations _ < <(sed 's/.*= //; s/,/ /g' <<<"$hints")
(((flags & 2) != 0 && decorations == 0)) || fail "--device window asks for decorations: $hints"
quit

echo "desktop window: framed, first start at 1x, 2x and 3x by the screen, same journal at each" \
  "and in wide and tall windows, zoom keys, zoom, size and place kept, --device frameless"
