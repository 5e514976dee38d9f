#!/usr/bin/env bash
# The programs' faces, read from their resources as Windows reads them: the
# window asks for an administrator in its manifest and the CLI runs as
# started, both keep the UTF-8 code page; both have the icon Qt and Explorer
# take (IDI_ICON1, the sizes of the Linux icon) and the project's version.
# Usage: program-resources.sh ZORSD_EXE ZORSD_CLI_EXE VERSION
set -euo pipefail
Window=$1 Cli=$2 Version=$3
Failures=0
Check() {
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; Failures=$((Failures + 1)); fi
}
Manifest() { wrestool -x --raw --type=24 "$1" 2>/dev/null; }
Has() { grep -q "$2" <<<"$1"; }
WindowManifest=$(Manifest "$Window") CliManifest=$(Manifest "$Cli")
Check "zorsd.exe asks for an administrator" Has "$WindowManifest" 'requestedExecutionLevel level="requireAdministrator"'
Check "zorsd-cli.exe runs as started" Has "$CliManifest" 'requestedExecutionLevel level="asInvoker"'
for Program in "$Window" "$Cli"; do
  Name=$(basename "$Program")
  Check "$Name keeps the UTF-8 code page" Has "$(Manifest "$Program")" '<activeCodePage[^>]*>UTF-8<'
  Check "$Name has its icon as IDI_ICON1" Has "$(wrestool -l --type=14 "$Program")" "name='IDI_ICON1'"
  Check "$Name's icon has the seven sizes" test "$(wrestool -l --type=3 "$Program" | wc -l)" -ge 7
  Text=$(wrestool -x --raw --type=16 "$Program" | iconv -f UTF-16LE -t UTF-8 -c | tr -d '\0')
  Check "$Name carries the version $Version" Has "$Text" "ProductVersion$Version"
  Check "$Name names the product and its makers" Has "$Text" "ProductNameZorSD.*\|CompanyNameZorSD developers"
done
exit $((Failures > 0))
