#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# make package: the source package and the binary packages korvant-cli and
# korvant (with their -dbgsym packages) in BUILD/package/, built from debian/
# with dpkg-buildpackage in a copy of the source tree, then checked: lintian
# (--pedantic --display-info; every tag it shows must be overridden with a
# reason), the menu entry, the AppStream metainfo, and that korvant-cli
# depends on no Qt library.
#
# Where dpkg-buildpackage or debhelper is not at hand (or with
# KORVANT_PACKAGE_WITH=cpack), the two binary packages are made by CPack from
# the build tree instead: no source package, the build tree's own flags, and
# lintian asked only for errors.
#
#   sh tools/package.sh [BUILD] [--twice]
# --twice: build once more in another folder, at another umask and time zone,
#   and compare the .debs and the source package byte for byte (the build is
#   reproducible).
# PACKAGE_CHECK=1: run the tests inside the package build (as a distribution
#   build does; make test runs them anyway).  JOBS: parallel build jobs.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
twice=${2:-}
case $build in
    /*) ;;
    *) build=$root/$build ;;
esac
out=$build/package
jobs=${JOBS:-$(nproc)}

say() { echo "package: $*"; }
fail() {
    echo "package: $*" >&2
    exit 1
}

with=${KORVANT_PACKAGE_WITH:-}
if [ -z "$with" ]; then
    if command -v dpkg-buildpackage >/dev/null 2>&1 && command -v dh >/dev/null 2>&1; then
        with=dpkg
    else
        with=cpack
    fi
fi

# The files make package copies: those git knows of and those it would add
# (the working tree as it stands), or, outside a git checkout, every file but
# the build folders.
copy_tree() {
    mkdir -p "$2"
    if git -C "$1" rev-parse --show-toplevel >/dev/null 2>&1; then
        git -C "$1" ls-files -z --cached --others --exclude-standard |
            tar -C "$1" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$2" -xf -
    else
        tar -C "$1" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$2" -xf -
    fi
}

# dpkg-buildpackage in DIR/korvant-VERSION; the results land in DIR.
build_with_dpkg() {
    dir=$1
    version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
    epoch=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp)
    [ "$epoch" -le "$(date +%s)" ] ||
        fail "debian/changelog's latest entry is dated in the future: the build's times could not be clamped to it"
    rm -rf "$dir"
    copy_tree "$root" "$dir/korvant-$version"
    # Every file of the copy gets the time of the latest changelog entry, so
    # the files installed as they are carry the same time from any checkout
    # (what the build makes is clamped to it, SOURCE_DATE_EPOCH), ...
    # and the same modes whatever the umask (the source package keeps them).
    chmod -R u+rwX,go+rX,go-w "$dir/korvant-$version"
    find "$dir/korvant-$version" -exec touch -h -d "@$epoch" {} +
    options="parallel=$jobs"
    profiles=""
    if [ "${PACKAGE_CHECK:-0}" != 1 ]; then
        options="$options nocheck"
        profiles=nocheck
    fi
    say "dpkg-buildpackage in $dir/korvant-$version (log: $dir/build.log)"
    (cd "$dir/korvant-$version" &&
        DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }$options" \
            DEB_BUILD_PROFILES="$profiles" dpkg-buildpackage -us -uc) >"$dir/build.log" 2>&1 || {
        tail -n 30 "$dir/build.log" >&2
        fail "dpkg-buildpackage failed, see $dir/build.log"
    }
    rm -rf "$dir/korvant-$version"
}

rm -rf "$out"
mkdir -p "$out"
if [ "$with" = dpkg ]; then
    build_with_dpkg "$out"
else
    if [ -n "${KORVANT_PACKAGE_WITH:-}" ]; then
        say "the .debs are made by CPack from $build, as KORVANT_PACKAGE_WITH asks"
    else
        say "dpkg-buildpackage or debhelper not found: the .debs are made by CPack from $build"
    fi
    say "(no source package; the distribution's build flags are not applied)"
    (cd "$build" && cpack -G DEB -B "$out") >"$out/build.log" 2>&1 || {
        cat "$out/build.log" >&2
        fail "cpack failed"
    }
    rm -rf "$out/_CPack_Packages"
fi

cli=$(ls "$out"/korvant-cli_*.deb 2>/dev/null | head -n 1)
desktop=$(ls "$out"/korvant_*.deb 2>/dev/null | head -n 1)
[ -n "$cli" ] || fail "no korvant-cli package in $out"

# korvant-cli runs without the desktop stack.
if dpkg-deb -f "$cli" Depends | grep -qi 'qt'; then
    fail "korvant-cli depends on Qt: $(dpkg-deb -f "$cli" Depends)"
fi

# The files as installed, from the package itself.
if [ -n "$desktop" ]; then
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    dpkg-deb -x "$desktop" "$tree"
    desktop-file-validate "$tree/usr/share/applications/korvant.desktop"
    appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
fi

# lintian warns when run as root; that note is no finding.
if [ "$with" = dpkg ]; then
    changes=$(ls "$out"/korvant_*.changes)
    lintian --pedantic --display-info --show-overrides "$changes" 2>&1 |
        grep -v 'running with root privileges' || true
    lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$changes" >/dev/null 2>&1 ||
        fail "lintian shows tags without an override in $changes"
else
    lintian --fail-on error "$out"/*.deb 2>&1 | grep -v 'running with root privileges' || true
    lintian --fail-on error "$out"/*.deb >/dev/null 2>&1 || fail "lintian reports errors in $out"
fi

if [ "$twice" = --twice ]; then
    [ "$with" = dpkg ] || fail "--twice compares builds of dpkg-buildpackage"
    again=$build/package-again
    say "the same tree built once more in $again"
    (umask 0002 && TZ=Asia/Tokyo build_with_dpkg "$again")
    for deb in "$out"/*.deb "$out"/*.dsc "$out"/*.tar.xz; do
        name=$(basename "$deb")
        cmp -s "$deb" "$again/$name" || fail "$name differs between the two builds (see $again)"
        say "same bytes: $name"
    done
    rm -rf "$again"
fi

for f in "$out"/*; do
    [ -f "$f" ] && say "$f"
done
