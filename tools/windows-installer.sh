#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows installer korvant-<version>-setup.exe with NSIS
# (makensis) from the program folder of tools/windows-stage.sh and
# packaging/windows/korvant.nsi. Needs the desktop build (make
# windows-desktop).
#
# Usage: tools/windows-installer.sh WINDOWS_BUILD OUTPUT_FOLDER
set -u

WIN=${1:-build-windows}
OUT=${2:-.}
ROOT=$(cd "$(dirname "$0")/.." && pwd)

fail() {
    echo "windows-installer: $*" >&2
    exit 1
}
command -v makensis >/dev/null || fail "makensis is not installed (package nsis): run 'make deps-windows'"
[ -f "$WIN/desktop/.complete" ] && [ -f "$WIN/desktop/korvant.exe" ] ||
    fail "no desktop build in $WIN/desktop: run 'make windows-qt' once, then 'make windows-desktop'"
ICON=$WIN/desktop/src/korvant.ico
[ -f "$ICON" ] || fail "the icon $ICON was not made by the desktop build"
VERSION=$(sed -n 's/^project(KORVANT VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
OUT=$(mkdir -p "$OUT" && cd "$OUT" && pwd)
WIN=$(cd "$WIN" && pwd)
STAGE=$WIN/installer.tmp
rm -rf "$STAGE"
mkdir -p "$STAGE"
KIND=$(sh "$ROOT/tools/windows-stage.sh" "$WIN" "$STAGE/program") ||
    fail "the program folder could not be put together in $STAGE"
[ "$KIND" = full ] || fail "the program folder has no korvant.exe"

# The lists of the files to install and to remove again, folder by folder.
FILES=$STAGE/files.nsh
{
    echo '!macro KORVANT_INSTALL_FILES'
    (cd "$STAGE/program" && find . -type d | sort) | while read -r d; do
        d=${d#./}
        [ "$d" = . ] && d=
        win=$(echo "$d" | tr / '\\')
        echo "    SetOutPath \"\$INSTDIR${win:+\\$win}\""
        (cd "$STAGE/program${d:+/$d}" && find . -maxdepth 1 -type f | sort) | while read -r f; do
            f=${f#./}
            echo "    File \"$STAGE/program${d:+/$d}/$f\""
        done
    done
    echo '    SetOutPath "$INSTDIR"'
    echo '!macroend'
    echo '!macro KORVANT_UNINSTALL_FILES'
    (cd "$STAGE/program" && find . -type f | sort) | while read -r f; do
        echo "    Delete \"\$INSTDIR\\$(echo "${f#./}" | tr / '\\')\""
    done
    (cd "$STAGE/program" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
        echo "    RMDir \"\$INSTDIR\\$(echo "${d#./}" | tr / '\\')\""
    done
    echo '!macroend'
} >"$FILES" || fail "$FILES could not be written"

NAME=korvant-$VERSION-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$VERSION" -DSTAGE="$STAGE/program" \
    -DICON="$(cd "$(dirname "$ICON")" && pwd)/korvant.ico" -DOUTFILE="$STAGE/$NAME" \
    -X"!include $FILES" "$ROOT/packaging/windows/korvant.nsi" >"$STAGE/makensis.log" 2>&1 ||
    { cat "$STAGE/makensis.log" >&2; fail "makensis failed"; }
mv "$STAGE/$NAME" "$OUT/$NAME.tmp" && mv "$OUT/$NAME.tmp" "$OUT/$NAME" ||
    fail "$OUT/$NAME could not be written"
rm -rf "$STAGE"
echo "$OUT/$NAME"
