# shellcheck shell=bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run the program in an X server (gui/realwindow.sh,
# gui/desktopwindow.sh).
#
# start_xvfb WxH FOLDER: starts Xvfb with a screen of that size and exports DISPLAY; its process
# is $xvfb_pid. Xvfb picks a free display itself and writes the number (into FOLDER/display)
# only once it takes connections, so neither a guessed number taken meanwhile by another server
# nor a socket that is not yet listening can get in the way; with -noreset it does not reset
# when a short-lived client leaves as the next one connects. Needs fail() from the caller.
start_xvfb() {
  local size=$1 folder=$2
  rm -f "$folder/display"
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" \
    >/dev/null 2>&1 &
  # shellcheck disable=SC2034 # the callers stop it
  xvfb_pid=$!
  for _ in $(seq 100); do grep -q . "$folder/display" && break; sleep 0.1; done
  grep -q . "$folder/display" || fail "Xvfb did not start"
  DISPLAY=:$(cat "$folder/display")
  export DISPLAY
}
