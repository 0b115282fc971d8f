#!/bin/sh
# make package: builds korvant_<version>_<arch>.deb with CPack in the build
# folder and checks it: the menu entry, the AppStream metainfo, lintian.
#
#   sh tools/package.sh [BUILD]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in
    /*) ;;
    *) build=$root/$build ;;
esac

rm -f "$build"/korvant_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/korvant_*.deb)

# The files as installed, from the package itself.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
desktop-file-validate "$tree/usr/share/applications/korvant.desktop"
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
# lintian warns when run as root; what counts is that it finds no error.
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || {
    echo "package: lintian reports errors in $deb" >&2
    exit 1
}
echo "package: $deb"
