#!/usr/bin/env bash
# A real block device as a card: a read-only loop device over the demo card
# image is put behind drive E: of the Wine prefix, zorsd-cli.exe reads it as
# the volume \\.\E:, and what it gives must be what the Linux zorsd-cli gives
# for the image file: the scan (text and JSON, the path aside), the last
# sector, a recording's header and the exported WAV files byte for byte.
# The loop device is detached and drive E: mapped back as it was, whatever
# happens; what a killed run left (a loop device over CARD_IMAGE, drive E: on a
# loop device) is cleared first, and by scripts/test-windows at its end.
# Usage: loop-drive-same-as-linux.sh WINDOWS_CLI WINE_RUN LINUX_CLI WINE_PREFIX CARD_IMAGE
# Exit 77 (skipped) without a Linux zorsd-cli, or without root or a loop device
# unless ZORSD_WINE_REQUIRE_MACHINE is set (CI), where that is a failure.
set -euo pipefail
WIN_CLI=$1 WINE_RUN=$2 LINUX_CLI=${3:-} PREFIX=$4 Card=$5
Missing() {
  echo "$1"
  if [ -n "${ZORSD_WINE_REQUIRE_MACHINE:-}" ]; then exit 1; fi
  exit 77
}
if [ -z "$LINUX_CLI" ] || [ ! -x "$LINUX_CLI" ]; then
  echo "no Linux zorsd-cli to compare with (ZORSD_LINUX_CLI)"
  exit 77
fi
[ "$(id -u)" -eq 0 ] || Missing "attaching a loop device needs root"

Drive=$PREFIX/dosdevices/e::
for Stale in $(losetup -j "$Card" -O NAME -n 2>/dev/null); do losetup -d "$Stale" || true; done
case $(readlink "$Drive" 2>/dev/null) in /dev/loop*) rm -f "$Drive" ;; esac # wine-run maps the image again
Work=$(mktemp -d)
WasMapped=$(readlink "$Drive" 2>/dev/null || true)
Loop=
Restore() {
  if [ -n "$WasMapped" ]; then ln -sfn "$WasMapped" "$Drive"; else rm -f "$Drive"; fi
  if [ -n "$Loop" ]; then losetup -d "$Loop" || true; fi
  rm -rf "$Work" "$Card"
}
trap Restore EXIT
cd "$Work"
"$LINUX_CLI" demo "$Card" >/dev/null
Loop=$(losetup -f --show -r "$Card" 2>/dev/null) || Loop=
[ -b "$Loop" ] || Missing "losetup could not attach a loop device"
ln -sfn "$Loop" "$Drive"
echo "drive E: is $Loop over the demo card"

export LC_ALL=C.UTF-8
Last=$(($(stat -c %s "$Card") / 512 - 1))
Failures=0
# CARD in the arguments stands for the image (Linux) or the drive (Windows).
# The JSON names the path it read; the rest must match.
Same() {
  local What=$1; shift
  "$LINUX_CLI" "${@/#CARD/$Card}" 2>linux.err | grep -v '^  "path": ' >linux.out || echo "exit $?" >>linux.out
  "$WINE_RUN" "$WIN_CLI" "${@/#CARD/E:}" 2>windows.err | tr -d '\r' | grep -v '^  "path": ' >windows.out || true
  if ! cmp -s linux.out windows.out || [ ! -s linux.out ]; then
    echo "DIFFERENT: $What (zorsd-cli $*)"
    diff linux.out windows.out | head -20 || true
    head -5 windows.err || true
    Failures=$((Failures + 1))
  else
    echo "same: $What"
  fi
}
Same "scan JSON" scan CARD --json
Same "scan text" scan CARD
Same "header of recording 2" dump CARD --header 2
Same "last sector" dump CARD "$Last"

"$LINUX_CLI" export "$Card" --out linux-wav >/dev/null 2>&1
"$WINE_RUN" "$WIN_CLI" export E: --out windows-wav >/dev/null 2>&1 || true
(cd linux-wav && sha256sum -- * | sort) >linux.sums
(cd windows-wav 2>/dev/null && sha256sum -- * | sort) >windows.sums || true
if cmp -s linux.sums windows.sums && [ -s linux.sums ]; then
  echo "same: exported WAV files ($(wc -l <linux.sums))"
else
  echo "DIFFERENT: exported WAV files"
  diff linux.sums windows.sums | head -20 || true
  Failures=$((Failures + 1))
fi
exit $((Failures > 0))
