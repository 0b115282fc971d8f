#!/bin/sh
# Packs the Windows programs into a zip a user can unpack into any folder and
# run from there (the folder is the program folder): korvant.exe with the Qt
# DLLs and plugins it needs and the MinGW run-time DLLs (from make
# windows-desktop), korvant-cli.exe, korvant-prefixes.exe, ARRL.DX, the two
# help texts and a short README in English and Japanese (Shift-JIS, as a
# Japanese Windows reads it). Without the desktop build, a zip of the
# command-line programs only (named ...-cli.zip).
#
# Usage: tools/windows-zip.sh WINDOWS_BUILD OUTPUT_FOLDER
set -u

WIN=${1:-build-windows}
OUT=${2:-.}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE=$WIN/tree
DESKTOP=$WIN/desktop

if [ ! -f "$TREE/.complete" ] || [ ! -f "$TREE/korvant-cli.exe" ] ||
    [ ! -f "$TREE/korvant-prefixes.exe" ]; then
    echo "windows-zip: $TREE holds no finished Windows build: run 'make windows' first" >&2
    exit 1
fi
VERSION=$(sed -n 's/^project(KORVANT VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
FULL=no
NAME=korvant-$VERSION-windows-x64-cli
if [ -f "$DESKTOP/.complete" ] && [ -f "$DESKTOP/korvant.exe" ]; then
    FULL=yes
    NAME=korvant-$VERSION-windows-x64
fi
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
if [ $FULL = yes ]; then
    # korvant.exe with what make windows-desktop put beside it, the window
    # tests' own DLL left out.
    QT=$(sed -n 's/^QT_MINGW=//p' "$DESKTOP/.complete")
    cp "$DESKTOP/korvant.exe" "$STAGE/$NAME/" &&
        sh "$ROOT/tools/windows-deploy.sh" "$QT" "$STAGE/$NAME" ||
        { echo "windows-zip: korvant.exe and its Qt could not be put together in $STAGE" >&2; exit 1; }
fi
# Made under another name and renamed when whole.
(cd "$STAGE" && cmake -E tar cf "$NAME.zip" --format=zip "$NAME") ||
    { echo "windows-zip: the zip could not be made" >&2; exit 1; }
mv "$STAGE/$NAME.zip" "$OUT/$NAME.zip.tmp" && mv "$OUT/$NAME.zip.tmp" "$OUT/$NAME.zip"
rm -rf "$STAGE"
if [ $FULL = yes ]; then
    echo "$OUT/$NAME.zip"
else
    echo "$OUT/$NAME.zip (without the desktop program korvant.exe: run 'make windows-qt' for it)"
fi
