#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Qt (qtbase: Core, Gui, Widgets, the windows and offscreen platform
# plugins; and Qt Charts) for 64-bit Windows with Debian's MinGW-w64, from
# Debian's own source package of qtbase and the vendored upstream Qt Charts
# source, using the host's Qt tools (QT_HOST_PATH=/usr).
# It is done once per machine into a cache folder outside the repository; the
# build happens in CACHE.tmp and is renamed to CACHE only when it is whole, so
# a failed or broken-off build is never taken for a finished one.
#
# Usage: tools/windows-qt.sh [CACHE] [JOBS]
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${1:-${KORVANT_QT_MINGW:-$HOME/.cache/korvant-qt-mingw}}
JOBS=${2:-8}
TMP=$CACHE.tmp
HOST_CMAKE=/usr/lib/x86_64-linux-gnu/cmake
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64-qt.cmake
# The shared folder of sources the package mirror lacks: beside the main
# repository, or beside the folder of worktrees.
VENDOR=${KORVANT_VENDOR:-}
if [ -z "$VENDOR" ]; then
    for d in "$ROOT/../shared/vendor" "$ROOT/../../shared/vendor"; do
        [ -d "$d" ] && { VENDOR=$(cd "$d" && pwd); break; }
    done
fi

fail() {
    echo "windows-qt: $*" >&2
    exit 1
}

if [ -f "$CACHE/.complete" ]; then
    echo "windows-qt: Qt for MinGW is already in $CACHE"
    exit 0
fi
[ -d "$CACHE" ] && fail "$CACHE exists but holds no finished build: remove it and run 'make windows-qt' again"

# The source packages need a deb-src line for the suites the machine installs
# from; one is added in a file of its own if there is none.
SRCLIST=/etc/apt/sources.list.d/korvant-deb-src.sources
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    CODENAME=$(. /etc/os-release && echo "$VERSION_CODENAME")
    [ -n "$CODENAME" ] || fail "the Debian suite could not be told from /etc/os-release"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$CODENAME" "$CODENAME" | $SUDO tee "$SRCLIST" >/dev/null &&
        $SUDO apt-get update -q ||
        fail "the source line $SRCLIST could not be added"
fi

START=$(date +%s)
rm -rf "$TMP"
mkdir -p "$TMP/src" || fail "$TMP could not be made"
(cd "$TMP/src" && apt-get source --download-only qt6-base) ||
    fail "the source package qt6-base could not be downloaded"
# Qt Charts (the statistics window): the package mirror carries no source of
# it, so the upstream 6.4.2 tarball is kept in the shared vendor folder with
# its checksum; it is used only when the checksum matches.
CHARTS_TAR=$VENDOR/qtcharts-6.4.2.tar.gz
[ -f "$CHARTS_TAR" ] && [ -f "$CHARTS_TAR.sha256" ] ||
    fail "no Qt Charts source $CHARTS_TAR (with its .sha256) (set KORVANT_VENDOR to the folder that holds it)"
(cd "$(dirname "$CHARTS_TAR")" && sha256sum -c --quiet "$(basename "$CHARTS_TAR").sha256") ||
    fail "$CHARTS_TAR does not match its checksum"

# Only the upstream tarballs are needed: Debian's patches are for Linux.
unpack() {
    tarball=$(ls "$TMP/src/$1"_*.orig.tar.* 2>/dev/null | head -n 1)
    [ -n "$tarball" ] || fail "no $1 source tarball in $TMP/src"
    mkdir -p "$TMP/src/$1" && tar -xf "$tarball" -C "$TMP/src/$1" --strip-components=1 ||
        fail "$tarball could not be unpacked"
}
unpack qt6-base
mkdir -p "$TMP/src/qt6-charts" && tar -xf "$CHARTS_TAR" -C "$TMP/src/qt6-charts" ||
    fail "$CHARTS_TAR could not be unpacked"

PREFIX=$TMP/prefix
# The +dfsg source has no wintab headers, so tablet events are off; OpenGL
# stays on (dynamic OpenGL), as the windows platform plugin needs it.
cmake -S "$TMP/src/qt6-base" -B "$TMP/build-base" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_CMAKE" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF \
    -DFEATURE_pkg_config=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF ||
    fail "qtbase could not be configured for MinGW (see above)"
cmake --build "$TMP/build-base" -j "$JOBS" || fail "qtbase did not build for MinGW (see above)"
cmake --install "$TMP/build-base" >/dev/null || fail "qtbase could not be installed into $PREFIX"

cmake -S "$TMP/src/qt6-charts" -B "$TMP/build-charts" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_CMAKE" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF ||
    fail "Qt Charts could not be configured for MinGW (see above)"
cmake --build "$TMP/build-charts" -j "$JOBS" || fail "Qt Charts did not build for MinGW (see above)"
cmake --install "$TMP/build-charts" >/dev/null || fail "Qt Charts could not be installed into $PREFIX"

for f in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll \
    bin/Qt6Charts.dll plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll; do
    [ -f "$PREFIX/$f" ] || fail "the build finished without $f"
done
END=$(date +%s)
echo "built $(date -u +%Y-%m-%dT%H:%MZ) in $(((END - START) / 60)) minutes with -j $JOBS, Qt Charts 6.4.2" >"$PREFIX/.complete"
mv "$PREFIX" "$CACHE" || fail "$PREFIX could not be renamed to $CACHE"
rm -rf "$TMP"
echo "windows-qt: Qt for MinGW is in $CACHE ($(cat "$CACHE/.complete"))"
