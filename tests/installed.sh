#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a modcalc .deb with apt-get, checks what it put on the system (and how much the
# device's systemd unit is allowed to do) and runs the installed program as a user would: in an X
# server (the device face and the desktop window), on the offscreen and vnc platforms (a VNC client clicks a
# calculation and "q" and takes a picture), and on linuxfb without a framebuffer, where it must
# fail with the message the README explains. Then removes the package and checks that nothing of
# it is left. Needs root (or sudo).
# Usage: installed.sh <modcalc_<version>_<arch>.deb> [directory for the pictures]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")
pictures=${2:-$(mktemp -d)}
mkdir -p "$pictures"

fail() { echo "FAIL: $*" >&2; exit 1; }
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
as_root() { "${sudo[@]}" "$@"; }
apt_quiet() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@" >/dev/null; }

# The journal and any settings go to temporary folders, never to the real home.
XDG_STATE_HOME=$(mktemp -d)
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_STATE_HOME XDG_CONFIG_HOME
version=$(dpkg-deb --field "$deb" Version)
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  if dpkg-query -W -f='${Status}' modcalc 2>/dev/null | grep -q 'install ok installed'; then
    apt_quiet purge modcalc || true
  fi
  rm -rf "$XDG_STATE_HOME" "$XDG_CONFIG_HOME"
}
trap cleanup EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi

echo "== install $(basename "$deb")"
apt_quiet install "$deb"
mapfile -t files < <(dpkg -L modcalc)
for file in /usr/bin/modcalc /usr/share/applications/modcalc.desktop \
            /usr/share/icons/hicolor/scalable/apps/modcalc.svg \
            /usr/share/metainfo/invalid.modcalc.modcalc.metainfo.xml \
            /usr/lib/systemd/system/modcalc.service; do
  printf '%s\n' "${files[@]}" | grep -qx "$file" || fail "the package does not install $file"
  [ -f "$file" ] || fail "$file is missing after the install"
done

desktop-file-validate /usr/share/applications/modcalc.desktop
appstreamcli validate --no-net /usr/share/metainfo/invalid.modcalc.modcalc.metainfo.xml
grep -q "<release version=\"$version\"" /usr/share/metainfo/invalid.modcalc.modcalc.metainfo.xml \
  || fail "the metainfo has no release entry for version $version"
systemd-analyze verify /usr/lib/systemd/system/modcalc.service
# The device's unit is locked down: systemd's own rating of its exposure, 2.0 or lower
# (--threshold counts in tenths). Offline, as there may be no running systemd here.
systemd-analyze security --offline=true --threshold=20 /usr/lib/systemd/system/modcalc.service \
  >"$pictures/security.txt" 2>&1 \
  || fail "systemd-analyze security rates the unit above 2.0: $(grep Overall "$pictures/security.txt")"
grep Overall "$pictures/security.txt"
# Installed for devices that boot into the calculator, but started by nobody until enabled.
for wants in /etc/systemd/system/*.wants/modcalc.service; do
  if [ -e "$wants" ]; then fail "the package enabled the unit: $wants"; fi
done

echo "== installed program in an X server"
SCREENSHOT="$pictures/xcb.png" bash "$here/gui/realwindow.sh" /usr/bin/modcalc
SCREENSHOT_DIR="$pictures" bash "$here/gui/desktopwindow.sh" /usr/bin/modcalc

echo "== installed program, offscreen"
# Nothing can press "q" on the offscreen platform: the program must come up and keep running
# until it is told to stop.
/usr/bin/modcalc -platform offscreen 2>"$pictures/offscreen.log" &
app_pid=$!
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "modcalc -platform offscreen ended: $(cat "$pictures/offscreen.log")"
kill -TERM "$app_pid"
wait "$app_pid" || true
app_pid=
echo "ran until stopped"

echo "== installed program on the vnc platform"
bash "$here/vncrun.sh" "$pictures/vnc.ppm" /usr/bin/modcalc

echo "== installed program on linuxfb without a framebuffer"
platform=linuxfb
# On a machine that has a framebuffer, ask for one that does not exist.
if [ -e /dev/fb0 ]; then platform=linuxfb:fb=/dev/fb-modcalc-missing; fi
status=0
(ulimit -c 0; exec timeout 30 /usr/bin/modcalc -platform "$platform") >"$pictures/linuxfb.log" 2>&1 \
  || status=$?
[ "$status" != 0 ] && [ "$status" != 124 ] || fail "linuxfb without a framebuffer: status $status"
grep -Eq "Unable to figure out framebuffer device|Failed to open framebuffer" "$pictures/linuxfb.log" \
  || fail "linuxfb without a framebuffer says: $(cat "$pictures/linuxfb.log")"
echo "failed as the README says (status $status):"
sed 's/^/  /' "$pictures/linuxfb.log"

echo "== installed program on the command line, without a display"
calc_out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/modcalc --calc inverse 7 40) \
  || fail "modcalc --calc inverse 7 40: status $?"
[ "$(printf '%s\n' "$calc_out" | tail -n 1)" = "Inverse: 23" ] \
  || fail "modcalc --calc inverse 7 40 printed: $calc_out"

echo "== remove"
apt_quiet purge modcalc
if dpkg-query -W -f='${Status}' modcalc 2>/dev/null | grep -q 'install ok installed'; then
  fail "modcalc is still installed"
fi
for file in "${files[@]}"; do
  if [ -f "$file" ]; then fail "$file is left after the removal"; fi
done
echo "installed package: files, validators, unit rating, X11, offscreen, vnc, linuxfb and the" \
     "command line checked; removed cleanly"
