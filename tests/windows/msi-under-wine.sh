#!/usr/bin/env bash
# The installer under Wine: an older version installed first is replaced in
# place by this one (one uninstall entry, this version); the files are under
# Program Files with the Start menu entry, the uninstall entry and the .zrs
# type; the installed programs run (the window from the Start menu entry's
# target, until it has made its folders); the uninstall removes every file it
# installed and its registry entries.
# Usage: msi-under-wine.sh MSI WXS FILES_WXS STAGE_FOLDER VERSION WINE_RUN WINE_PREFIX
set -euo pipefail
MSI=$1 WXS=$2 FILES_WXS=$3 STAGE=$4 VERSION=$5 WINE_RUN=$6 PREFIX=$7
Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
Failures=0
Check() { # What, then a command that must succeed
  local What=$1; shift
  if "$@"; then echo "ok: $What"; else echo "FAILED: $What"; Failures=$((Failures + 1)); fi
}
Win() { echo "Z:$(echo "$1" | tr / '\\')"; }
Installed="$PREFIX/drive_c/Program Files/ZorSD"
# The entry of a per-machine install is in the common Start menu; Wine's
# installer puts it in the user's (it gives ProgramMenuFolder as the user's
# whatever ALLUSERS says), so either place is taken, the one that has it.
StartMenu="$PREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZorSD.lnk"
UserStartMenu="$PREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/ZorSD.lnk"
Uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
Entries() { "$WINE_RUN" reg query "$Uninstall" /s 2>/dev/null | tr -d '\r' | grep -c 'DisplayName.*ZorSD' || true; }

# An older version of the same product (the same source, version 1.0.0).
(cd "$(dirname "$STAGE")" && wixl -a x64 -D SourceDir="$(basename "$STAGE")" -D Version=1.0.0 -D Win64=yes \
  -o "$Work/old.msi" "$WXS" "$FILES_WXS" 2>/dev/null)
"$WINE_RUN" msiexec /i "$(Win "$Work/old.msi")" /qn
Check "the older version is installed" test -f "$Installed/zorsd.exe"

"$WINE_RUN" msiexec /i "$(Win "$MSI")" /qn
Check "this version replaced the older one in place (one uninstall entry)" test "$(Entries)" = 1
Check "the uninstall entry carries this version" \
  sh -c "'$WINE_RUN' reg query '$Uninstall' /s 2>/dev/null | tr -d '\r' | grep -q 'DisplayVersion.*$VERSION'"
for File in zorsd.exe zorsd-cli.exe ZorSD.chm Qt6Core.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
  libstdc++-6.dll; do
  Check "installed: $File" test -f "$Installed/$File"
done
[ -f "$StartMenu" ] || StartMenu=$UserStartMenu
Check "the Start menu entry ZorSD points at the installed zorsd.exe" \
  sh -c "test -f '$StartMenu' && strings '$StartMenu' | grep -qix 'C:.Program Files.ZorSD.zorsd.exe'"
Check "the Start menu entry starts the window in the user's Documents" \
  sh -c "strings -el '$StartMenu' | grep -qi 'Documents'"
Check ".zrs card images open in the installed zorsd.exe" sh -c \
  "'$WINE_RUN' reg query 'HKLM\\Software\\Classes\\ZorSD.Image\\shell\\open\\command' 2>/dev/null | grep -qi 'ZorSD.zorsd.exe'"
Check "the installed zorsd-cli.exe runs ($VERSION)" \
  sh -c "'$WINE_RUN' 'C:\\Program Files\\ZorSD\\zorsd-cli.exe' --version | tr -d '\r' | grep -qx '$VERSION'"

# The window from the Start menu entry's target, on no screen: it has run its
# start when its work folder is there; then it is ended.
WorkFolder="$PREFIX/drive_c/users/$(id -un)/AppData/Local/ZorSD"
[ -d "$WorkFolder" ] && rm -rf "$WorkFolder"
QT_QPA_PLATFORM=offscreen WINEPATH= "$WINE_RUN" 'C:\Program Files\ZorSD\zorsd.exe' >/dev/null 2>&1 &
Window=$!
for _ in $(seq 1 120); do [ -d "$WorkFolder" ] && break; sleep 1; done
Check "the installed zorsd.exe starts (its work folder made)" test -d "$WorkFolder"
kill "$Window" 2>/dev/null || true
wait "$Window" 2>/dev/null || true
"$WINE_RUN" taskkill /f /im zorsd.exe >/dev/null 2>&1 || true

"$WINE_RUN" msiexec /x "$(Win "$MSI")" /qn
Left=$(find "$Installed" -type f 2>/dev/null | head -5 || true)
Check "the uninstall removed every installed file${Left:+ (left: $Left)}" test -z "$Left"
Check "the uninstall removed the Start menu entry" test ! -e "$StartMenu" -a ! -e "$UserStartMenu"
Check "the uninstall removed the uninstall entry" test "$(Entries)" = 0
Check "the uninstall removed the .zrs type" \
  sh -c "! '$WINE_RUN' reg query 'HKLM\\Software\\Classes\\.zrs' >/dev/null 2>&1"
exit $((Failures > 0))
