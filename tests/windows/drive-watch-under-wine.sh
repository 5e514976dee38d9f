#!/usr/bin/env bash
# zorsd-cli.exe drives --watch under Wine follows a drive letter coming and
# going through Wine's mount manager, as Wine's own configuration adds and
# removes drives. Twice: on a display (Xvfb), where the watch's hidden window
# gets the mount manager's WM_DEVICECHANGE broadcasts, as a card reader's
# volume arriving and leaving on Windows; and with no display, where Wine makes
# no windows and the watch's look at the drive letters finds the change.
# Usage: drive-watch-under-wine.sh WINDOWS_CLI AID_MOUNT_MANAGER WINE_RUN
set -euo pipefail
CLI=$1 AID=$2 WINE_RUN=$3
Work=$(mktemp -d)
Watch=''
StopWatch() {
  if [ -n "$Watch" ]; then kill -- "-$Watch" 2>/dev/null || true; wait "$Watch" 2>/dev/null || true; fi
  Watch=''
}
Cleanup() {
  StopWatch
  "$WINE_RUN" "$AID" remove R: >/dev/null 2>&1 || true
  rm -rf "$Work"
}
trap Cleanup EXIT
mkdir "$Work/r"
Failures=0
Check() {
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; Failures=$((Failures + 1)); fi
}
# Whether list number N of the watch (waited for up to a minute: the machine
# may be busy) has drive R: (yes) or not (no).
ListHas() {
  local N=$1 Want=$2 Got
  for _ in $(seq 1 120); do
    if [ "$(wc -l <"$Work/lists")" -ge "$N" ]; then
      if sed -n "${N}p" "$Work/lists" | grep -q '"path":"R:"'; then Got=yes; else Got=no; fi
      [ "$Got" = "$Want" ]
      return
    fi
    sleep 0.5
  done
  echo "  no list $N: $(grep -v 'FS volume label' "$Work/err" | head -3)"
  return 1
}
Follow() { # How, then the command that starts the watch
  local How=$1; shift
  : >"$Work/lists"
  setsid "$@" "$WINE_RUN" "$CLI" drives --all --watch --json >"$Work/lists" 2>"$Work/err" </dev/null &
  Watch=$!
  Check "$How: the first list has no R:" ListHas 1 no
  "$WINE_RUN" "$AID" define R: "$Work/r"
  Check "$How: a drive defined through the mount manager is listed" ListHas 2 yes
  "$WINE_RUN" "$AID" remove R:
  Check "$How: the drive removed through the mount manager is gone" ListHas 3 no
  StopWatch
}
Follow "WM_DEVICECHANGE on a display" bash "$(dirname "$0")/on-a-display.sh"
Follow "the drive letters with no display" env -u DISPLAY
exit $((Failures > 0))
