#!/usr/bin/env bash
# Runs a Windows test under Wine while the null sink of the run's private
# PulseAudio server (scripts/test-windows starts it, PULSE_SERVER) is recorded
# from its monitor; Wine plays through its PulseAudio driver. The recording
# must hold the bursts the test plays, in order (heard_tone.py: HZ:MS each).
# Without a sound server the test runs alone and skips its playback, unless
# ZORSD_WINE_REQUIRE_MACHINE is set (CI), where that is a failure.
# Usage: heard-under-wine.sh "HZ:MS ..." WINE_RUN TEST_PROGRAM [ARGUMENTS]
set -euo pipefail
Here=$(cd "$(dirname "$0")" && pwd)
Expected=$1 WINE_RUN=$2
shift 2
if [ -z "${PULSE_SERVER:-}" ] || ! pactl info >/dev/null 2>&1; then
  if [ -n "${ZORSD_WINE_REQUIRE_MACHINE:-}" ]; then
    echo "no PulseAudio server to play into (PULSE_SERVER='${PULSE_SERVER:-}')"
    exit 1
  fi
  unset PULSE_SERVER
  exec "$WINE_RUN" "$@"
fi

Work=$(mktemp -d)
Keeper= Recorder=
Stop() {
  for Pid in $Recorder $Keeper; do kill "$Pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$Work"
}
trap Stop EXIT
# A stream of silence keeps the sink running, so its monitor delivers from the first moment.
pacat --playback -d null --rate=8000 --channels=1 --format=s16le --latency-msec=20 --raw /dev/zero &
Keeper=$!
parec -d null.monitor --rate=8000 --channels=1 --format=s16le --latency-msec=20 --raw >"$Work/heard.raw" &
Recorder=$!
# The monitor starts delivering a while after the sink resumes: the test starts once it does.
for _ in $(seq 100); do
  [ -s "$Work/heard.raw" ] && break
  sleep 0.1
done
sleep 0.3

Status=0
"$WINE_RUN" "$@" || Status=$?
sleep 0.3
kill -INT "$Recorder"
wait "$Recorder" || true
Recorder=
if [ "$Status" -ne 0 ]; then
  # Under Wine the test's own output reaches only its log files (-o FILE,txt).
  for Argument in "$@"; do
    case $Argument in *,txt) [ -f "${Argument%,txt}" ] && cat "${Argument%,txt}" ;; esac
  done
  exit "$Status"
fi
# Kept beside the test's log for a look when the check fails.
Heard=$(basename "$1" .exe)-heard.wav
sox -t raw -r 8000 -e signed -b 16 -c 1 "$Work/heard.raw" "$Heard"
# shellcheck disable=SC2086 # one argument per expected burst
python3 "$Here/heard_tone.py" "$Heard" $Expected
