#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts beside korvant.exe what it needs to run on Windows: the Qt DLLs and
# plugins of the Qt built by tools/windows-qt.sh, the MinGW run-time DLLs,
# Qt's Japanese texts and a qt.conf that makes the exe's own folder Qt's
# prefix, so that the folder runs wherever it is unpacked.
#
# Usage: tools/windows-deploy.sh QT_FOR_MINGW FOLDER [--test]
#   --test  also what only the window tests use: Qt Test and the offscreen
#           platform plugin
set -u

QT=$1
DEST=$2
TEST=${3:-}
fail() {
    echo "windows-deploy: $*" >&2
    exit 1
}
[ -f "$QT/.complete" ] || fail "no finished Qt for MinGW in $QT: run 'make windows-qt' first"
mkdir -p "$DEST/plugins/platforms" "$DEST/plugins/styles" "$DEST/translations" || fail "$DEST could not be made"

dlls="Qt6Core Qt6Gui Qt6Widgets"
# Qt Charts draws with Qt OpenGL where it is built with it.
[ -f "$QT/bin/Qt6Charts.dll" ] && dlls="$dlls Qt6Charts Qt6OpenGL Qt6OpenGLWidgets"
[ "$TEST" = --test ] && dlls="$dlls Qt6Test"
for dll in $dlls; do
    [ -f "$QT/bin/$dll.dll" ] || continue
    cp "$QT/bin/$dll.dll" "$DEST/" || fail "$QT/bin/$dll.dll could not be copied"
done
plugins="platforms/qwindows styles/qwindowsvistastyle"
[ "$TEST" = --test ] && plugins="$plugins platforms/qoffscreen"
for plugin in $plugins; do
    [ -f "$QT/plugins/$plugin.dll" ] || continue
    cp "$QT/plugins/$plugin.dll" "$DEST/plugins/$plugin.dll" || fail "$plugin.dll could not be copied"
done
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    path=$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)
    [ -f "$path" ] || fail "the MinGW run-time $dll is missing (package g++-mingw-w64-x86-64-posix)"
    cp "$path" "$DEST/" || fail "$path could not be copied"
    # Debian ships them with their debugging symbols (libstdc++ is 23 MB so).
    x86_64-w64-mingw32-strip --strip-unneeded "$DEST/$dll" 2>/dev/null || true
done
# Qt's own texts are the same files on every system.
if [ -f /usr/share/qt6/translations/qtbase_ja.qm ]; then
    cp /usr/share/qt6/translations/qtbase_ja.qm "$DEST/translations/"
fi
printf '[Paths]\r\nPrefix = .\r\nPlugins = plugins\r\nTranslations = translations\r\n' >"$DEST/qt.conf"
