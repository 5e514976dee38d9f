#!/usr/bin/env bash
# The Debian package as a user gets it: "bash scripts/package" builds it,
# "apt-get install ./dist/zorsd_<version>_<arch>.deb" installs it into this
# machine, an ordinary user (nobody) runs zorsd-cli and the window from it,
# the menu finds the entry and the icon, the window its manual, and
# "apt-get remove zorsd" leaves nothing of it behind.
# Usage: check_debian_package.sh SOURCE_DIR VERSION
set -uo pipefail
SOURCE_DIR=$1
VERSION=$2
if [ "$(id -u)" -ne 0 ]; then echo "SKIP: installing a package needs root"; exit 77; fi
for tool in apt-get dpkg setpriv; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool on this machine"; exit 77; }
done
if dpkg-query -W -f='${Status}' zorsd 2>/dev/null | grep -q "installed"; then
  echo "SKIP: the package zorsd is installed on this machine; the test would replace and remove it"
  exit 77
fi

work=$(mktemp -d)
installed=0
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cleanup() {
  [ -n "${window:-}" ] && kill "$window" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  [ "$installed" -eq 1 ] && DEBIAN_FRONTEND=noninteractive apt-get remove -y -q zorsd >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive

# Build as the README says.
(cd "$SOURCE_DIR" && bash scripts/package) >"$work/package.log" 2>&1 || {
  tail -n 40 "$work/package.log"; echo "FAIL: scripts/package"; exit 1; }
deb="$SOURCE_DIR/dist/zorsd_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { tail -n 5 "$work/package.log"; echo "FAIL: no $deb"; exit 1; }
echo "built $deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6multimedia6 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done

apt-get install -y -q --no-install-recommends "$deb" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; echo "FAIL: apt-get install"; exit 1; }
installed=1
dpkg -L zorsd | sort >"$work/files"

# Both programs on the PATH.
for program in zorsd zorsd-cli; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
done

# An ordinary user: the version, a demo card image and its scan.
user=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin HOME="$work/home"
      XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/home/run" LANG=C.UTF-8)
mkdir -p "$work/home/run"
chmod 755 "$work"
chmod 700 "$work/home/run"
chown -R 65534:65534 "$work/home"
version=$("${user[@]}" zorsd-cli --version) || fail "zorsd-cli --version as nobody"
[ "$version" = "$VERSION" ] || fail "zorsd-cli --version says '$version'"
"${user[@]}" zorsd-cli demo "$work/home/demo.img" >/dev/null || fail "zorsd-cli demo as nobody"
scan=$("${user[@]}" zorsd-cli scan "$work/home/demo.img") || fail "zorsd-cli scan as nobody"
grep -qE '^Записей: [1-9]' <<<"$scan" || fail "the scan found no recordings: $scan"
echo "$scan" | tail -n 3

# The installed window on that image, offscreen: it stays up, and SIGTERM closes it like "Выход".
"${user[@]}" QT_QPA_PLATFORM=offscreen zorsd "$work/home/demo.img" >"$work/window.log" 2>&1 &
window=$!
sleep 5
if kill -0 "$window" 2>/dev/null; then
  kill -TERM "$window"
  for _ in $(seq 100); do kill -0 "$window" 2>/dev/null || break; sleep 0.1; done
  wait "$window"; status=$?
  [ "$status" -eq 0 ] || fail "the window ended with status $status"
  [ -f "$work/home/data/ZorSD/ZorSD.ini" ] || fail "the closed window left no settings"
else
  wait "$window"; fail "the window ended by itself with status $?: $(cat "$work/window.log")"
fi
window=

# Where the window and the menu look: the manual beside the program's data, the entry, its icon, the MIME type.
bindir=$(dirname "$(readlink -f /usr/bin/zorsd)")
[ -f "$bindir/../share/zorsd/ZorSD.chm/index.html" ] || fail "no manual in $bindir/../share/zorsd/ZorSD.chm"
# F1 in the installed window, started elsewhere, opens that manual in the "browser" (a script that notes its argument).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x900x24 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=":$(cat "$work/display")"
  printf '#!/bin/sh\necho "$1" >>"%s"\n' "$work/home/browser.log" >"$work/browser"
  chmod 755 "$work/browser"
  (cd / && exec "${user[@]}" DISPLAY="$display" XDG_CURRENT_DESKTOP=X-Generic BROWSER="$work/browser" zorsd) \
    >"$work/help-window.log" 2>&1 &
  window=$!
  shown=$(DISPLAY="$display" timeout 20 xdotool search --sync --onlyvisible --pid "$window" 2>/dev/null | head -n1)
  if [ -n "$shown" ]; then
    DISPLAY="$display" xdotool key --window "$shown" F1 2>/dev/null
    for _ in $(seq 100); do [ -s "$work/home/browser.log" ] && break; sleep 0.1; done
    opened=$(head -n1 "$work/home/browser.log" 2>/dev/null)
    [ "$opened" = "file://$(readlink -f "$bindir/../share/zorsd/ZorSD.chm")/index.html" ] ||
      fail "F1 opened '$opened'"
  else
    fail "the window did not show on $display: $(cat "$work/help-window.log")"
  fi
  kill -TERM "$window" 2>/dev/null; wait "$window"
  window=
  kill "$xvfb"; wait "$xvfb" 2>/dev/null
  xvfb=
else
  echo "note: no Xvfb or xdotool, F1 of the installed window not tried"
fi
desktop=/usr/share/applications/local.zorsd.ZorSD.desktop
[ -f "$desktop" ] || fail "no menu entry $desktop"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon in hicolor"
[ -f "/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "no 48x48 icon $icon in hicolor"
grep -q "^application/x-zorsd-fs-image=.*local.zorsd.ZorSD.desktop" /usr/share/applications/mimeinfo.cache ||
  fail "the desktop database does not offer ZorSD for .zrs images"
grep -q "^application/x-raw-disk-image=.*local.zorsd.ZorSD.desktop" /usr/share/applications/mimeinfo.cache ||
  fail "the desktop database does not offer ZorSD for .img images"
grep -q ':application/x-zorsd-fs-image:\*\.zrs$' /usr/share/mime/globs2 || fail "the MIME database lacks *.zrs"
if grep -qs '^path-exclude=\?.*/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/*; then
  echo "note: dpkg leaves out /usr/share/man on this machine, man pages not looked up"
elif command -v man >/dev/null; then
  for page in zorsd zorsd-cli; do
    [ "$(man -w "$page" 2>/dev/null)" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page"
  done
fi

# Removal leaves nothing.
apt-get remove -y -q zorsd >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove"; }
installed=0
dpkg-query -W -f='${Status}' zorsd 2>/dev/null | grep -q "installed" && fail "zorsd is still installed"
while read -r path; do
  [ -f "$path" ] || [ -L "$path" ] && fail "left behind: $path"
done <"$work/files"
[ -e /usr/share/zorsd ] && fail "left behind: /usr/share/zorsd"
[ -e /usr/share/mime/application/x-zorsd-fs-image.xml ] && fail "the MIME database still has application/x-zorsd-fs-image"
grep -q "local.zorsd.ZorSD" /usr/share/applications/mimeinfo.cache && fail "the desktop database still names ZorSD"

[ "$failures" -eq 0 ] || exit 1
echo "installed, ran as nobody, removed: $(wc -l <"$work/files") paths of the package"
