#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts together the Windows program folder that the zip and the installer
# carry: korvant.exe with its Qt DLLs and plugins and the MinGW run-time DLLs
# (from make windows-desktop), korvant-cli.exe, korvant-prefixes.exe,
# ARRL.DX, the two help texts, the sample log, a README in English and
# Japanese (Shift-JIS, as a Japanese Windows reads it) and the licence texts
# of KORVANT and of what it carries. The executables and DLLs are stripped;
# nothing only the tests use goes in (no Qt Test, no offscreen platform).
# Without the desktop build, the command-line programs only.
#
# Usage: tools/windows-stage.sh WINDOWS_BUILD FOLDER
# Prints "full" or "cli".
set -u

WIN=${1:-build-windows}
DEST=$2
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE=$WIN/tree
DESKTOP=$WIN/desktop
STRIP=x86_64-w64-mingw32-strip

fail() {
    echo "windows-stage: $*" >&2
    exit 1
}

if [ ! -f "$TREE/.complete" ] || [ ! -f "$TREE/korvant-cli.exe" ] ||
    [ ! -f "$TREE/korvant-prefixes.exe" ]; then
    fail "$TREE holds no finished Windows build: run 'make windows' first"
fi
FULL=no
[ -f "$DESKTOP/.complete" ] && [ -f "$DESKTOP/korvant.exe" ] && FULL=yes

rm -rf "$DEST"
mkdir -p "$DEST/licenses" || fail "$DEST could not be made"
cp "$TREE/korvant-cli.exe" "$TREE/korvant-prefixes.exe" "$DEST/" &&
    cp "$ROOT/data/ARRL.DX" "$ROOT/data/KORVANT.TXT" "$ROOT/data/EKORVANT.TXT" "$DEST/" &&
    cp "$ROOT/samples/sample.nvr" "$DEST/sample.nvr" &&
    sed 's/$/\r/' "$ROOT/packaging/windows/README-en.txt" >"$DEST/README.txt" &&
    iconv -f UTF-8 -t CP932 "$ROOT/packaging/windows/README-ja.txt" | sed 's/$/\r/' \
        >"$DEST/README-ja.txt" ||
    fail "the programs and texts could not be put into $DEST"
if [ $FULL = yes ]; then
    QT=$(sed -n 's/^QT_MINGW=//p' "$DESKTOP/.complete")
    cp "$DESKTOP/korvant.exe" "$DEST/" && sh "$ROOT/tools/windows-deploy.sh" "$QT" "$DEST" ||
        fail "korvant.exe and its Qt could not be put into $DEST"
fi
# No debugging sections: they are of use to nobody who runs the programs.
# (A file that is no Windows program at all, as in the script's own tests,
# is left as it is.)
find "$DEST" -name '*.exe' -o -name '*.dll' | while read -r f; do
    x86_64-w64-mingw32-objdump -f "$f" >/dev/null 2>&1 || continue
    "$STRIP" --strip-unneeded "$f" || exit 1
done || fail "the programs could not be stripped"

# The licences, as Windows text files (CR LF).
text() { # source, name in licenses/
    [ -f "$1" ] || fail "the licence text $1 is missing"
    sed 's/\r*$/\r/' "$1" >"$DEST/licenses/$2" || fail "$DEST/licenses/$2 could not be written"
}
# KORVANT's own licence: the repository's COPYING, else the same GPL-3.0
# text from Debian.
if [ -f "$ROOT/COPYING" ]; then
    text "$ROOT/COPYING" COPYING.txt
else
    text /usr/share/common-licenses/GPL-3 COPYING.txt
fi
text /usr/share/doc/g++-mingw-w64-x86-64-posix/copyright MinGW-GCC-runtime.txt
text /usr/share/doc/mingw-w64-common/copyright MinGW-w64-runtime-and-winpthreads.txt
if [ $FULL = yes ]; then
    text /usr/share/common-licenses/LGPL-3 Qt-LGPL-3.0.txt
    text /usr/share/common-licenses/GPL-3 Qt-Charts-GPL-3.0.txt
fi
QTSOURCE=
[ $FULL = no ] || QTSOURCE="
Qt 6.4.2 (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, Qt6OpenGL.dll,
Qt6OpenGLWidgets.dll, plugins\\, translations\\): the Qt base module
qtbase, under the GNU Lesser General Public License version 3
(Qt-LGPL-3.0.txt; it adds to the GNU GPL version 3, COPYING.txt). Built
unchanged from Debian 12's source package qt6-base 6.4.2+dfsg
(https://deb.debian.org/debian/pool/main/q/qt6-base/, or
'apt-get source qt6-base' on Debian 12); the upstream source is at
https://download.qt.io/archive/qt/6.4/6.4.2/submodules/. You may replace
these DLLs with your own build of the same Qt version.

Qt Charts 6.4.2 (Qt6Charts.dll): under the GNU General Public License
version 3 (Qt-Charts-GPL-3.0.txt). Built unchanged from the upstream source,
tag v6.4.2 of https://code.qt.io/qt/qtcharts.git
(https://download.qt.io/archive/qt/6.4/6.4.2/submodules/qtcharts-everywhere-src-6.4.2.tar.xz).
"
sed 's/$/\r/' >"$DEST/licenses/README.txt" <<TEXT || fail "$DEST/licenses/README.txt could not be written"
Licences of KORVANT and of what this package carries
====================================================

KORVANT (korvant.exe, korvant-cli.exe, korvant-prefixes.exe, the help
texts, ARRL.DX, sample.nvr): free software under the GNU General Public
License, version 3 or (at your option) any later version (COPYING.txt).
Its source is the release's source package; KORVANT is built from it with
Debian's MinGW-w64 (make windows-desktop, make windows-zip).
$QTSOURCE
The MinGW-w64 run-time (libstdc++-6.dll, libgcc_s_seh-1.dll, from GCC 12):
under the GNU General Public License version 3 with the GCC Runtime Library
Exception, version 3.1 (MinGW-GCC-runtime.txt, Debian's copyright file of
g++-mingw-w64-x86-64-posix, which holds the exception's text). The source
is Debian 12's gcc-mingw-w64 source package.

libwinpthread-1.dll, and the MinGW-w64 start-up code linked into every
program: the MinGW-w64 project's winpthreads and run-time, under the MIT
(expat) licence and the others listed in
MinGW-w64-runtime-and-winpthreads.txt (Debian's copyright file of
mingw-w64-common). The source is Debian 12's mingw-w64 source package.
TEXT
echo $FULL | sed 's/yes/full/; s/no/cli/'
