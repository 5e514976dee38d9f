#!/usr/bin/env bash
# zorsd-cli.exe under Wine gives what the Linux zorsd-cli gives for the same
# card image: the scan's JSON and text (in the C and the Russian locale, with
# filters and order), a sector dump, and the exported WAV files byte for byte.
# Usage: cli-same-as-linux.sh WINDOWS_CLI WINE_RUN LINUX_CLI
# Exit 77 (skipped) when no Linux zorsd-cli is given.
set -euo pipefail
WIN_CLI=$1 WINE_RUN=$2 LINUX_CLI=${3:-}
if [ -z "$LINUX_CLI" ] || [ ! -x "$LINUX_CLI" ]; then
  echo "no Linux zorsd-cli to compare with (ZORSD_LINUX_CLI)"
  exit 77
fi
Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
cd "$Work"
"$LINUX_CLI" demo demo.img >/dev/null

Failures=0
# Windows writes its text streams with CR LF; the texts themselves must match.
Same() {
  local What=$1; shift
  "$LINUX_CLI" "$@" >linux.out 2>linux.err || echo "exit $?" >>linux.out
  "$WINE_RUN" "$WIN_CLI" "$@" 2>windows.err | tr -d '\r' >windows.out || true
  if ! cmp -s linux.out windows.out; then
    echo "DIFFERENT: $What (zorsd-cli $*)"
    diff linux.out windows.out | head -20
    Failures=$((Failures + 1))
  else
    echo "same: $What"
  fi
}

# The C and the Russian texts, with a UTF-8 character type: Wine turns the
# arguments into the Windows command line in the charset of LC_CTYPE (LC_ALL=C
# would lose Cyrillic arguments), and the Russian locale need not be installed.
for Locale in C.UTF-8 ru_RU.UTF-8; do
  unset LC_ALL
  export LANG=$Locale LC_CTYPE=C.UTF-8
  Same "scan JSON, $Locale" scan demo.img --json
  Same "scan text, $Locale" scan demo.img
  Same "scan filtered and sorted, $Locale" scan demo.img --json --text пу --sort -duration --min-duration 8
  Same "dump of a header, $Locale" dump demo.img --header 2
done
export LC_ALL=C.UTF-8

"$LINUX_CLI" export demo.img --out linux-wav >/dev/null 2>&1
"$WINE_RUN" "$WIN_CLI" export demo.img --out windows-wav >/dev/null 2>&1
(cd linux-wav && sha256sum -- * | sort) >linux.sums
(cd windows-wav && sha256sum -- * | sort) >windows.sums
if cmp -s linux.sums windows.sums && [ -s linux.sums ]; then
  echo "same: exported WAV files ($(wc -l <linux.sums))"
else
  echo "DIFFERENT: exported WAV files"
  diff linux.sums windows.sums | head -20
  Failures=$((Failures + 1))
fi
exit $((Failures > 0))
