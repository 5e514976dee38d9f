#!/usr/bin/env bash
# Runs a Windows test under Wine with a private PulseAudio server of its own
# (not the run's), and ends that server for good (SIGKILL) once the test asks
# by creating the file named in ZORSD_TEST_END_SOUND_SERVER (a Windows path).
# Exit 77 (skipped) when no server starts, unless ZORSD_WINE_REQUIRE_MACHINE
# is set (CI), where that is a failure.
# Usage: sound-server-lost.sh WINE_RUN TEST_PROGRAM [ARGUMENTS]
set -euo pipefail
Here=$(cd "$(dirname "$0")" && pwd)
WINE_RUN=$1
shift
. "$Here/pulse-server.sh"
Work=$(mktemp -d)
PULSE_PID='' Watcher=''
Stop() {
  if [ -n "$Watcher" ]; then kill "$Watcher" 2>/dev/null || true; fi
  StopPulseServer "$PULSE_PID"
  rm -rf "$Work"
}
trap Stop EXIT
if ! StartPulseServer "$Work/pulse"; then
  echo "no PulseAudio server of its own: $(cat "$Work/pulse/start.log")"
  if [ -n "${ZORSD_WINE_REQUIRE_MACHINE:-}" ]; then exit 1; fi
  exit 77
fi
export ZORSD_TEST_END_SOUND_SERVER=Z:$Work/end-server
(
  for _ in $(seq 1200); do
    if [ -e "$Work/end-server" ]; then
      kill -KILL "$PULSE_PID"
      exit 0
    fi
    sleep 0.05
  done
) &
Watcher=$!

Status=0
"$WINE_RUN" "$@" || Status=$?
if [ "$Status" -ne 0 ]; then
  # Under Wine the test's own output reaches only its log files (-o FILE,txt).
  for Argument in "$@"; do
    case $Argument in *,txt) [ -f "${Argument%,txt}" ] && cat "${Argument%,txt}" ;; esac
  done
fi
exit "$Status"
