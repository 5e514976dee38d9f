#!/usr/bin/env bash
# "cmake --install" of a build into a temporary DESTDIR puts exactly the
# program's files into the standard places, and the menu entry, the MIME type,
# the icon, the AppStream metadata and the manual pages there are valid.
# Usage: check_installed_tree.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
VERSION=$3
for tool in desktop-file-validate appstreamcli update-mime-database; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-deps installs it)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

DESTDIR="$work/root" cmake --install "$BUILD_DIR" --prefix /usr >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
root="$work/root/usr"

# Exactly these files: nothing missing, nothing of the build (libraries, tests) besides.
expected="bin/zorsd
bin/zorsd-cli
share/applications/local.zorsd.ZorSD.desktop
share/icons/hicolor/128x128/apps/zorsd.png
share/icons/hicolor/16x16/apps/zorsd.png
share/icons/hicolor/22x22/apps/zorsd.png
share/icons/hicolor/24x24/apps/zorsd.png
share/icons/hicolor/256x256/apps/zorsd.png
share/icons/hicolor/32x32/apps/zorsd.png
share/icons/hicolor/48x48/apps/zorsd.png
share/icons/hicolor/64x64/apps/zorsd.png
share/icons/hicolor/scalable/apps/zorsd.svg
share/man/man1/zorsd-cli.1.gz
share/man/man1/zorsd.1.gz
share/metainfo/local.zorsd.ZorSD.metainfo.xml
share/mime/packages/zorsd.xml
$(cd "$SOURCE_DIR/docs/help" && find . -type f | sed 's#^\./#share/zorsd/ZorSD.chm/#')"
actual=$(cd "$root" && find . -type f -o -type l | sed 's#^\./##' | LC_ALL=C sort)
if [ "$actual" != "$(LC_ALL=C sort <<<"$expected")" ]; then
  fail "installed files differ from the expected list:"
  diff <(LC_ALL=C sort <<<"$expected") <(echo "$actual")
fi

desktop="$root/share/applications/local.zorsd.ZorSD.desktop"
metainfo="$root/share/metainfo/local.zorsd.ZorSD.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

# The newest release of the metadata is the version the programs show.
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)
[ "$newest" = "$VERSION" ] || fail "the newest release in the metadata is '$newest', the project is $VERSION"

# The entry opens files with the window, shows the icon and offers itself for both card image types.
key() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
[ "$(key Exec)" = "zorsd %F" ] || fail "Exec is '$(key Exec)'"
[ -x "$root/bin/$(key TryExec)" ] || fail "TryExec '$(key TryExec)' is not an installed program"
for type in application/x-zorsd-fs-image application/x-raw-disk-image; do
  grep -q "^MimeType=.*$type;" "$desktop" || fail "MimeType lacks $type"
done
icon=$(key Icon)
[ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon '$icon'"
python3 - "$root/share/icons/hicolor" "$icon" <<'PY' || fail "PNG icon sizes"
import pathlib, struct, sys
ok = True
for png in sorted(pathlib.Path(sys.argv[1]).glob(f"*x*/apps/{sys.argv[2]}.png")):
    data = png.read_bytes()
    width, height = struct.unpack(">II", data[16:24])
    if data[:8] != b"\x89PNG\r\n\x1a\n" or f"{width}x{height}" != png.parent.parent.name:
        print(f"{png}: {width}x{height}"); ok = False
sys.exit(0 if ok else 1)
PY

# The MIME type of .zrs images joins the shared database; *.img stays the shared raw disk image type.
mkdir -p "$work/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$root/share/mime/packages/zorsd.xml" "$work/mime/packages/"
XDG_DATA_DIRS="$work" update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || {
  cat "$work/mime.log"; fail "update-mime-database"; }
grep -q ':application/x-zorsd-fs-image:\*\.zrs$' "$work/mime/globs2" || fail "*.zrs is not application/x-zorsd-fs-image"
img=$(grep ':\*\.img$' "$work/mime/globs2" | cut -d: -f2 | sort -u)
[ "$img" = "application/x-raw-disk-image" ] || fail "*.img maps to: $img"
grep -q 'type="application/x-raw-disk-image"' "$root/share/mime/packages/zorsd.xml" && fail "zorsd.xml redefines application/x-raw-disk-image"

# The window finds the manual in the data folder, relative to the installed program.
for page in index records player saving; do
  [ -f "$root/bin/../share/zorsd/ZorSD.chm/$page.html" ] || fail "manual page $page.html missing"
done

# The manual pages unpack and, where man is installed, render without warnings.
for page in zorsd zorsd-cli; do
  gzip -t "$root/share/man/man1/$page.1.gz" || fail "$page.1.gz"
  grep -q "ZorSD $VERSION" <(gzip -dc "$root/share/man/man1/$page.1.gz") || fail "$page.1 lacks the version $VERSION"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "installed tree: $(wc -l <<<"$actual") files, all checks passed"
