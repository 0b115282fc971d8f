#!/bin/sh
# Packs the Windows command-line programs into a zip a user can unpack into
# any folder: korvant-cli.exe, korvant-prefixes.exe, ARRL.DX, the two help
# texts and a short README in English and Japanese (Shift-JIS, as a Japanese
# Windows reads it). The desktop program is not in it yet.
#
# Usage: tools/windows-zip.sh WINDOWS_BUILD OUTPUT_FOLDER
set -u

WIN=${1:-build-windows}
OUT=${2:-.}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE=$WIN/tree

if [ ! -f "$TREE/.complete" ] || [ ! -f "$TREE/korvant-cli.exe" ] ||
    [ ! -f "$TREE/korvant-prefixes.exe" ]; then
    echo "windows-zip: $TREE holds no finished Windows build: run 'make windows' first" >&2
    exit 1
fi
VERSION=$(sed -n 's/^project(KORVANT VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
NAME=korvant-$VERSION-windows-x64-cli
OUT=$(mkdir -p "$OUT" && cd "$OUT" && pwd)
STAGE="$WIN/zip.tmp"
rm -rf "$STAGE"
mkdir -p "$STAGE/$NAME"
cp "$TREE/korvant-cli.exe" "$TREE/korvant-prefixes.exe" "$STAGE/$NAME/" &&
    cp "$ROOT/data/ARRL.DX" "$ROOT/data/KORVANT.TXT" "$ROOT/data/EKORVANT.TXT" "$STAGE/$NAME/" &&
    sed 's/$/\r/' "$ROOT/packaging/windows/README-en.txt" >"$STAGE/$NAME/README.txt" &&
    iconv -f UTF-8 -t CP932 "$ROOT/packaging/windows/README-ja.txt" | sed 's/$/\r/' \
        >"$STAGE/$NAME/README-ja.txt" ||
    { echo "windows-zip: the package could not be put together in $STAGE" >&2; exit 1; }
# Made under another name and renamed when whole.
(cd "$STAGE" && cmake -E tar cf "$NAME.zip" --format=zip "$NAME") ||
    { echo "windows-zip: the zip could not be made" >&2; exit 1; }
mv "$STAGE/$NAME.zip" "$OUT/$NAME.zip.tmp" && mv "$OUT/$NAME.zip.tmp" "$OUT/$NAME.zip"
rm -rf "$STAGE"
echo "$OUT/$NAME.zip (without the desktop program korvant.exe)"
