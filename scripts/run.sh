#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds modcalc and opens the calculator. Arguments go to the program
# (Qt's own options, such as -platform vnc, or --calc for the command line).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

display_not_needed=no
for arg in "$@"; do
  case "$arg" in
    # the command line needs no display
    -platform | --calc | --calc=* | --help | -h | --version | -v) display_not_needed=yes ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] \
   && [ "$display_not_needed" = no ]; then
  cat >&2 <<'MSG'
modcalc: there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Start it from a desktop session, or pick a Qt platform that needs none, for example:
  scripts/run.sh -platform vnc        then connect a VNC viewer to port 5900
  scripts/run.sh -platform linuxfb    straight to the framebuffer of a device's screen
  xvfb-run scripts/run.sh             in a virtual X server, with nothing to look at
MSG
  exit 1
fi
exec build/release/src/modcalc "$@"
