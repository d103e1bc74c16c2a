#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program on X11 with a window manager (openbox in Xvfb), as on a desktop:
#  - without options the window is an ordinary one: titled "modcalc", framed, resizable;
#  - the first start opens inside the screen (frame included) on screens from 530 to 1080 pixels
#    high, the history beside the form;
#  - the form's widgets are laid out at the zoom from the window's top left, the fields widened
#    (the controls right of a field moved right with it), the keypad packed at the left, the log
#    below taking the rest: the inverse of 7 modulo 40 clicked at 1x, at 2x and in windows of
#    other shapes (larger than the zoom needs, so the top part stays where it is) leaves the same
#    journal;
#  - Ctrl+H hides the history and gives its width back; Ctrl+Plus and Ctrl+Minus step the zoom
#    (never under 1x, never past the zoom at which the window fits the screen), Ctrl+0 goes back
#    to the first-start size;
#  - "q" ends with status 0, and the next start comes back at the same zoom, size and place, with
#    the history shown if it was;
#  - with --device the window is the frameless 320x240 one titled "modcalc", as every face is.
# With SCREENSHOT_DIR=<folder> it also saves pictures of the window with its frame at its first
# size: on a 1366x768 screen (desktop-1366.png) and a 1920x1080 one (desktop-1920.png); at 1x
# (desktop-1x.png); and at 2x in a wide, tall window with the history (desktop-wide.png).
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
  ! mountpoint -q "$work/fulldisk" || umount "$work/fulldisk"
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

# start TITLE [ARGUMENTS...]: modcalc with a journal folder of its own ($state, or $given_state
# when set); waits for its
# visible window of exactly that title ($win) and for the size to settle.
start() {
  local title=$1
  shift
  state=${given_state:-$(mktemp -d "$work/state.XXXX")}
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

# The window's zoom: the script steps to it with the zoom keys from 1x (Ctrl+Minus until the size
# no longer changes), so that it knows where the widgets are.
zoom=1
# measure [SIDE]: how much wider than scaled each field is, from the window's width at the size
# its zoom opens at (the four fields' widening is what the window has beyond 331 pixels scaled,
# less SIDE for the history beside the form: the calculate button reaches x = 321, and the margin
# right of it is the form's left one, 10).
measure() {
  local w h side=${1:-0}
  IFS=x read -r w h <<<"$(size)"
  widening=$(awk -v w="$w" -v z="$zoom" -v s="$side" 'BEGIN {print (w - s - int(331 * z + 0.5)) / 4}')
  awk -v d="$widening" 'BEGIN {exit !(d >= 0 && d == int(d))}' \
    || fail "the window at $(size) is not a 331-pixel-wide layout times $zoom (and $side for the history) with four fields widened alike"
}
# The menu bar above the form: its height at the desktop's font in this X server (measured on the
# window's pictures; a click aims at a widget's middle, so a pixel or two either way is no matter).
menu_bar=20
# press LEFT LW RIGHT RW TOP BOTTOM: clicks the middle of a widget whose edges are at LEFT and
# RIGHT (moved right by the widening of LW and RW fields), TOP and BOTTOM in the form's pixels,
# all times the zoom, below the menu bar.
press() {
  local at
  at=$(awk -v l="$1" -v lw="$2" -v r="$3" -v rw="$4" -v t="$5" -v b="$6" -v z="$zoom" -v d="$widening" -v m="$menu_bar" '
    function x(v, n) { return int(v * z + 0.5) + d * n }
    BEGIN { printf "%d %d", (x(l, lw) + x(r, rw)) / 2, m + (int(t * z + 0.5) + int(b * z + 0.5)) / 2 }')
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $at click 1
  sleep 0.2
}
# digit D: the keypad's key D, 31 pixels square and 4 apart from x = 10, 0 to 4 at y = 70 and 5 to
# 9 below, left of every field's widening.
digit() {
  local x=$((10 + $1 % 5 * 35)) y=$((70 + ($1 / 5) * 35))
  press "$x" 0 "$((x + 31))" 0 "$y" "$((y + 31))"
}
forward() { press 250 4 271 4 10 36; }
calculate() { press 250 4 321 4 40 61; }
quit_button() { press 300 4 320 4 120 140; }
# The inverse of 7 modulo 40 (the start-up algorithm): 7 > 4 0 calculate.
key_inverse() {
  digit 7
  forward
  digit 4
  digit 0
  calculate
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
  quit_button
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
# keys KEY...: the keys pressed on the window, whatever they do to its size.
keys() {
  xdotool windowactivate --sync "$win" key "$@"
  sleep 0.3
  settle
}
# to_1x: Ctrl+Minus until the size no longer changes: the window is at 1x, its fields widened
# by $widening1 once the first measure at 1x has found it.
to_1x() {
  local before
  for _ in $(seq 8); do
    before=$(size)
    keys ctrl+minus
    [ "$(size)" = "$before" ] && break
  done
  zoom=1
  widening=${widening1:-0}
}
# width SIZE: the width of a WxH size.
width() { echo "${1%x*}"; }
# wider SMALL LARGE: LARGE is wider than SMALL.
wider() { (($(width "$2") > $(width "$1"))); }
# inside WxH: the window, frame included, lies inside a screen of that size.
inside() {
  local left right top bottom x y w h sw sh
  read -r left right top bottom < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
  IFS=, read -r x y <<<"$(place)"
  IFS=x read -r w h <<<"$(size)"
  IFS=x read -r sw sh <<<"$1"
  ((x - left >= 0 && y - top >= 0 && x + w + right <= sw && y + h + bottom <= sh))
}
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

# first_shot NAME: with SCREENSHOT_DIR, a picture of a first start on this screen after the
# inverse of 7 modulo 40 is typed and calculated three times on the keyboard; the program is then
# ended.
first_shot() {
  [ -n "${SCREENSHOT_DIR:-}" ] || return 0
  XDG_CONFIG_HOME=$(mktemp -d "$work/config.XXXX")
  start modcalc
  xdotool windowactivate --sync "$win" type --delay 50 7
  xdotool key --delay 50 Tab
  xdotool type --delay 50 40
  xdotool key --delay 100 Return Return Return
  sleep 0.5
  shot "$1"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}

# The first start on a screen 530 pixels high: inside it, in an ordinary framed window.
screen 1280x530
start modcalc
inside 1280x530 || fail "first start on a 1280x530 screen: the window at $(size) $(place) leaves the screen"
extents=$(xprop -id "$win" _NET_FRAME_EXTENTS)
[[ $extents == *=* ]] || fail "the window manager put no frame on the window: $extents"
read -r left right top bottom < <(sed 's/.*= //; s/,/ /g' <<<"$extents")
((left + right + top + bottom > 0)) || fail "the window has no frame: $extents"
# Ctrl+H: the history goes and gives its width back.
with_history=$(size)
zoom ctrl+h
wider "$now" "$with_history" || fail "Ctrl+H at $with_history gave $now, not narrower"
first=$now
to_1x
one=$(size)
measure
widening1=$widening
key_inverse
journal at1x
shot desktop-1x
# Checked on its own: the table starts from 40 and 7, and the result is 7's inverse modulo 40.
head=$(head -n 1 "$work/at1x")
last=$(tail -n 1 "$work/at1x")
{ [[ $head == 40,7,* && $last =~ ^Inverse:\ ([0-9]+)$ ]] && ((7 * BASH_REMATCH[1] % 40 == 1)); } \
  || fail "7 > 4 0 calculate clicked at 1x left this journal: $(cat "$work/at1x")"

# The zoom keys: Ctrl+Minus stops at 1x, each Ctrl+Plus grows, Ctrl+Minus steps back, and no
# Ctrl+Plus takes the window off the screen.
keys ctrl+minus
[ "$(size)" = "$one" ] || fail "Ctrl+Minus at 1x changed the window from $one to $(size)"
zoom ctrl+plus
wider "$one" "$now" || fail "Ctrl+Plus at $one gave $now, not wider"
onehalf=$now
zoom ctrl+minus
[ "$now" = "$one" ] || fail "Ctrl+Minus after Ctrl+Plus from $one gave $now"
for _ in $(seq 7); do
  keys ctrl+plus
  inside 1280x530 || fail "Ctrl+Plus took the window to $(size) at $(place), off the 1280x530 screen"
done
wider "$onehalf" "$(size)" || fail "Ctrl+Plus did not go past 1.5x on a 1280x530 screen: $(size)"
zoom ctrl+0
[ "$now" = "$first" ] || fail "Ctrl+0 gave $now, not the first-start size $first"
to_1x

# Other sizes and shapes, larger than 1x needs: each is quit with "q" where it is drawn, comes
# back at the same size and place, and takes the same clicks to the same journal.
IFS=x read -r w1 h1 <<<"$one"
corner=100
for shape in "$((w1 + 250))x$h1" "${w1}x$((h1 - 120))" "$((w1 + 120))x$((h1 - 60))"; do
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
to_1x
quit

# The first start on a 1366x768 screen: inside it, with the history; at 1x with the history the
# clicks land, and the history is back after "q" and a new start.
screen 1366x768
start modcalc
inside 1366x768 || fail "first start on a 1366x768 screen: the window at $(size) $(place) leaves the screen"
first=$(size)
to_1x
# The history beside the form at its least width, 200, and the splitter's handle between, 4.
side=204
measure "$side"
key_inverse
journal first1366
same_journal first1366
kept=$(size)
quit
start modcalc
expect_size "$kept" "started again after quitting with the history"
zoom ctrl+h
# (at least its least width: it widens for rows longer than that)
(($(width "$kept") - $(width "$now") >= side)) \
  || fail "Ctrl+H after a start with the history kept gave $now from $kept: the history was not shown"
zoom ctrl+plus ctrl+plus
zoom=2
measure
widening2=$widening
key_inverse
journal at2x
same_journal at2x
for _ in $(seq 5); do
  keys ctrl+plus
  inside 1366x768 || fail "Ctrl+Plus took the window to $(size) at $(place), off the 1366x768 screen"
done
if [ -n "${SCREENSHOT_DIR:-}" ]; then
  # Wide and tall at 2x, with the history beside the log.
  to_1x
  zoom ctrl+plus ctrl+plus ctrl+h
  zoom=2 widening=$widening2
  xdotool windowsize "$win" 1300 700
  expect_size 1300x700 "resizing to a wide window"
  for _ in 1 2 3; do calculate; done
  settle
  shot desktop-wide
fi
to_1x
quit
first_shot desktop-1366

# The first start on a 1920x1080 screen: inside it, at 1x the same journal.
screen 1920x1080
start modcalc
inside 1920x1080 || fail "first start on a 1920x1080 screen: the window at $(size) $(place) leaves the screen"
to_1x
measure "$side"
key_inverse
journal first1920
same_journal first1920
quit
first_shot desktop-1920

# --device: the frameless 320x240 window of the device, even here (no menu bar above its form).
menu_bar=0
start modcalc --device
expect_size 320x240 "--device on a 1920x1080 screen"
zoom=1 widening=0 # the form as it is
hints=$(xprop -id "$win" _MOTIF_WM_HINTS)
[[ $hints == *=* ]] || fail "--device window sets no Motif hints: $hints"
read -r flags _ decorations _ < <(sed 's/.*= //; s/,/ /g' <<<"$hints")
(((flags & 2) != 0 && decorations == 0)) || fail "--device window asks for decorations: $hints"
quit

# A signal never asks: with a press held in memory (the journal's disk full) and the close
# question, the Ctrl+S dialog or nothing open, SIGTERM, SIGINT and SIGHUP end the program at once
# with status 1 and the press on standard error, on both faces (the device's Ctrl+S opens no
# dialog: it saves to a dated file). A tmpfs needs root.
signals_checked=
disk=$work/fulldisk
mkdir -p "$disk"
if mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
  signals_checked=" signals end it whatever dialog is open;"
  for row in "TERM question modcalc" "INT question modcalc" "HUP question modcalc" \
    "TERM save modcalc" "INT none modcalc" "TERM none modcalc --device" "HUP none modcalc --device"; do
    read -r signal open title arguments <<<"$row"
    rm -rf "${disk:?}"/*
    given_state=$disk
    # shellcheck disable=SC2086 # no arguments, or one
    start "$title" $arguments
    given_state=
    head -c 64k /dev/zero >"$disk/filler" 2>/dev/null || true
    xdotool windowactivate --sync "$win" type --delay 50 7
    xdotool key --delay 50 Tab
    xdotool type --delay 50 40
    xdotool key --delay 50 Return
    poll 50 grep -q "^modcalc: cannot write " "$work/app.err" \
      || fail "$row: the full disk did not stop the journal: $(cat "$work/app.err")"
    windows=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)
    case $open in
      question) xdotool windowactivate --sync "$win" key alt+F4 ;;
      save) xdotool windowactivate --sync "$win" key ctrl+s ;;
    esac
    if [ "$open" != none ]; then
      more() { (($(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l) > windows)); }
      poll 50 more || fail "$row: no dialog opened"
    fi
    kill "-$signal" "$app_pid"
    poll 50 ended || fail "$row: SIG$signal left modcalc running with the $open dialog open"
    status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" = 1 ] || fail "$row: exit status $status, not 1: $(cat "$work/app.err")"
    grep -Eq '^modcalc: 1 press could not be written to the journal \(.*No space left on device\); its lines follow$' "$work/app.err" \
      || fail "$row: the held press is not announced on standard error: $(cat "$work/app.err")"
    grep -q "^Inverse: 23$" "$work/app.err" || fail "$row: the held press's lines are not on standard error: $(cat "$work/app.err")"
  done
  umount "$disk"
fi

echo "desktop window: framed, first start inside 530-, 768- and 1080-pixel screens, same journal" \
  "at 1x, 2x and in wide and tall windows, zoom keys inside the screen, zoom, size, place and" \
  "history kept, --device frameless;$signals_checked"
