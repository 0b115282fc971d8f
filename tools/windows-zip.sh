#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs the Windows programs into a zip a user can unpack into any folder and
# run from there (the folder is the program folder): what
# tools/windows-stage.sh puts together. Without the desktop build, a zip of
# the command-line programs only (named ...-cli.zip).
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
OUT=$(mkdir -p "$OUT" && cd "$OUT" && pwd)
STAGE="$WIN/zip.tmp"
rm -rf "$STAGE"
mkdir -p "$STAGE"
KIND=$(sh "$ROOT/tools/windows-stage.sh" "$WIN" "$STAGE/program") ||
    { echo "windows-zip: the package could not be put together in $STAGE" >&2; exit 1; }
FULL=no
NAME=korvant-$VERSION-windows-x64-cli
if [ "$KIND" = full ]; then
    FULL=yes
    NAME=korvant-$VERSION-windows-x64
fi
mv "$STAGE/program" "$STAGE/$NAME"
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
