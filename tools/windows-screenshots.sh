#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The pictures of make screenshots, rendered by the Windows build under Wine
# (the window tests' program, offscreen, on a 1600x900 screen): every picture
# into WINDOWS_BUILD/screenshots, and those the README shows into
# docs/windows-*.png.
#
# Usage: tools/windows-screenshots.sh WINDOWS_BUILD
set -u

WIN=${1:-build-windows}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
fail_setup() {
    echo "windows-screenshots: $1" >&2
    exit 1
}
[ -f "$WIN/desktop/.complete" ] && [ -f "$WIN/desktop/test_ui.exe" ] ||
    fail_setup "$WIN/desktop holds no finished desktop build: run 'make windows-desktop' first"
WIN=$(cd "$WIN" && pwd)
. "$ROOT/tools/windows-wine.sh"
wine_fonts "$WIN/desktop" || fail_setup "the fonts could not be copied into $WIN/desktop/lib/fonts"

SHOTS=$WIN/desktop/screenshots
rm -rf "$SHOTS"
mkdir -p "$SHOTS"
cat >"$WIN/desktop/screens.json" <<'JSON'
{ "screens": [ { "name": "Screen", "x": 0, "y": 0, "width": 1600, "height": 900,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
JSON
# Relative paths: the program sees them as Windows paths of its folder.
(cd "$WIN/desktop" &&
    "$WINE" test_ui.exe -platform offscreen:configfile=screens.json --screenshots screenshots >"$WIN/desktop/screenshots.log" 2>&1) ||
    fail_setup "the pictures could not be rendered under Wine (see $WIN/desktop/screenshots.log)"
for name in main-en main-ja screen-en screen-ja; do
    [ -f "$SHOTS/$name.png" ] || fail_setup "$SHOTS/$name.png was not made (see $WIN/desktop/screenshots.log)"
    cp "$SHOTS/$name.png" "$ROOT/docs/windows-$name.png"
done
ls "$SHOTS"/*.png
