#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# make test-package: the packages of make package installed into a clean
# Debian 12 (bookworm) root and used there as a user would:
#   1. apt installs ./korvant-cli_*.deb alone: no Qt library comes with it;
#   2. a test user (not root) totals the example log of
#      /usr/share/doc/korvant-cli/examples/ with korvant-cli: the reports land
#      in ~/Documents/KORVANT/, the work log's lock in ~/.local/share/korvant/,
#      made with the installed ARRL.DX (the same totals as the build folder's
#      own run);
#   3. apt installs ./korvant_*.deb; korvant starts under Xvfb, shows its
#      window, is closed with WM_DELETE_WINDOW as a window manager closes it,
#      and leaves ~/.config/korvant/KORVANT.ini;
#   4. apt removes both packages; installed again, apt purges them: the
#      installed files go, the user's files stay.
# The root is made with debootstrap once (BUILD/pkgtest/base, kept for the next
# run) and copied afresh for every run. Needs root (chroot, mounts) and the
# network (Debian's mirror).
#
#   sh tools/test-package.sh [BUILD]
# Xvfb takes the first free display number (-displayfd).
# DEBIAN_MIRROR: the mirror for debootstrap (default http://deb.debian.org/debian).
set -eu

root_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in
    /*) ;;
    *) build=$root_dir/$build ;;
esac
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
work=$build/pkgtest
base=$work/base
chroot=$work/root
started=$(date +%s)

say() { echo "test-package: $*"; }
fail() {
    echo "test-package: FAILED: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run as root (chroot and mounts); the checks run as a test user"
cli_deb=$(ls "$build"/package/korvant-cli_*.deb 2>/dev/null | head -n 1)
desktop_deb=$(ls "$build"/package/korvant_*.deb 2>/dev/null | head -n 1)
[ -n "$cli_deb" ] && [ -n "$desktop_deb" ] || fail "no packages in $build/package: run make package first"

# Nothing may stay mounted in the root, or removing it would reach the host.
mounted_below() {
    awk -v dir="$1" '$2 == dir || index($2, dir "/") == 1 { found = 1 } END { exit !found }' /proc/mounts
}
unmount_all() {
    for m in dev/shm dev/pts proc; do
        if mountpoint -q "$chroot/$m" 2>/dev/null; then umount "$chroot/$m" || umount -l "$chroot/$m"; fi
    done
}
cleanup() {
    unmount_all
}
trap cleanup EXIT INT TERM

# 0. The clean Debian 12 root.
mkdir -p "$work"
if [ ! -f "$base/.korvant-base-ready" ]; then
    say "debootstrap of bookworm into $base (once)"
    rm -rf "$base.tmp"
    debootstrap --variant=minbase --include=xvfb,xdotool,xauth bookworm "$base.tmp" "$mirror" \
        >"$work/debootstrap.log" 2>&1 || fail "debootstrap failed, see $work/debootstrap.log"
    mv "$base.tmp" "$base"
    touch "$base/.korvant-base-ready"
fi
unmount_all
if [ -d "$chroot" ]; then
    mounted_below "$chroot" && fail "something is still mounted below $chroot"
    rm -rf "$chroot"
fi
cp -a "$base" "$chroot"
cp /etc/resolv.conf "$chroot/etc/resolv.conf" 2>/dev/null || true
mount -t proc proc "$chroot/proc"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$chroot/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$chroot/dev/shm"

# The tool that closes a window as a window manager does, built for the root
# (the same Debian release, so the same libX11).
cc -O2 -o "$chroot/usr/local/bin/wm-delete-window" "$root_dir/tools/wm-delete-window.c" -lX11 ||
    fail "cannot build tools/wm-delete-window.c (libx11-dev)"

in_root() { chroot "$chroot" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
as_user() {
    chroot "$chroot" /usr/sbin/runuser -u tester -- /usr/bin/env -i HOME=/home/tester USER=tester \
        LANG=C.UTF-8 PATH=/usr/bin:/bin "$@"
}

# 1. apt install ./korvant-cli_*.deb, alone.
cp "$cli_deb" "$desktop_deb" "$chroot/tmp/"
chmod 644 "$chroot/tmp/$(basename "$cli_deb")" "$chroot/tmp/$(basename "$desktop_deb")"
say "apt install ./$(basename "$cli_deb")"
in_root sh -c 'apt-get update -q >/dev/null && cd /tmp &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./korvant-cli_*.deb' >"$work/apt-install-cli.log" 2>&1 ||
    fail "apt could not install korvant-cli, see $work/apt-install-cli.log"
example=/usr/share/doc/korvant-cli/examples/sample.nvr
for f in /usr/bin/korvant-cli /usr/bin/korvant-prefixes /usr/share/korvant/ARRL.DX \
    /usr/share/korvant/KORVANT.installed $example \
    /usr/share/man/man1/korvant-cli.1.gz /usr/share/man/man1/korvant-prefixes.1.gz \
    /usr/share/doc/korvant-cli/copyright; do
    [ -e "$chroot$f" ] || fail "$f is not installed"
done
[ ! -e "$chroot/usr/bin/korvant" ] || fail "korvant-cli brought the desktop program"
qt=$(in_root dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' 'libqt6*' 2>/dev/null | awk '$1 == "ii" { print $2 }')
[ -z "$qt" ] || fail "korvant-cli brought Qt: $qt"
in_root useradd -m -s /bin/sh tester

# 2. korvant-cli as the test user, on the example.
say "korvant-cli totals $example as the test user"
as_user korvant-cli --call JA1ZZZ "$example" >"$work/cli.out" 2>"$work/cli.err" ||
    fail "korvant-cli failed: $(cat "$work/cli.err")"
data=$chroot/home/tester/.local/share/korvant
reports=$chroot/home/tester/Documents/KORVANT
for ext in txt sum ana; do
    [ -s "$reports/JA1ZZZ.$ext" ] || fail "no report JA1ZZZ.$ext in ~/Documents/KORVANT"
done
[ -e "$data/KORVANT.lock" ] || fail "no lock file in ~/.local/share/korvant"
[ ! -e "$data/ARRL.DX" ] || fail "a prefix table was made in the user's data folder"
grep -q "^Summary sheet: /home/tester/Documents/KORVANT/JA1ZZZ.sum\$" "$work/cli.out" ||
    fail "korvant-cli did not name the summary sheet's path (see $work/cli.out)"
# The installed table gives what the build folder's table gives.
portable=$(mktemp -d)
cp "$build/ARRL.DX" "$portable/"
LANG=C "$build/korvant-cli" --folder "$portable" --call JA1ZZZ "$root_dir/samples/sample.nvr" \
    >"$work/cli.expected" 2>/dev/null || true
rm -rf "$portable"
# The totals agree; the paths of the reports that end the output differ.
sed -i '/^Log sheet: /,$d' "$work/cli.out" "$work/cli.expected"
cmp -s "$work/cli.out" "$work/cli.expected" ||
    fail "the installed korvant-cli totals differently from the build's (see $work/cli.out)"
grep -q 'ARRL.DX' "$work/cli.err" && fail "korvant-cli told about ARRL.DX: $(cat "$work/cli.err")"

# 3. apt install ./korvant_*.deb; korvant under Xvfb, closed with
# WM_DELETE_WINDOW. The whole check runs as the test user inside the root, so
# every process it starts ends with it.
say "apt install ./$(basename "$desktop_deb")"
in_root sh -c 'cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./korvant_*.deb' \
    >"$work/apt-install.log" 2>&1 || fail "apt could not install korvant, see $work/apt-install.log"
for f in /usr/bin/korvant /usr/share/applications/korvant.desktop /usr/share/korvant/EKORVANT.TXT \
    /usr/share/man/man1/korvant.1.gz /usr/share/doc/korvant/copyright; do
    [ -e "$chroot$f" ] || fail "$f is not installed"
done
say "korvant under Xvfb"
cat >"$chroot/tmp/window-check.sh" <<'CHECK'
#!/bin/sh
# As the test user: Xvfb on the first free display, korvant, its window,
# WM_DELETE_WINDOW, its end.
set -u
rm -f /tmp/display
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>/tmp/display >/tmp/xvfb.log 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
n=0
until [ -s /tmp/display ]; do
    n=$((n + 1)); [ $n -lt 50 ] || { echo "Xvfb did not start: $(cat /tmp/xvfb.log)"; exit 1; }
    sleep 0.2
done
export DISPLAY=":$(cat /tmp/display)"
korvant >/tmp/korvant.out 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid $pid --name '^KORVANT' | head -n 1)
if [ -z "$window" ]; then
    kill $pid 2>/dev/null
    echo "korvant showed no window: $(cat /tmp/korvant.out)"
    exit 1
fi
echo "window $window: $(xdotool getwindowname "$window")"
wm-delete-window "$window" || { kill $pid; echo "cannot send WM_DELETE_WINDOW"; exit 1; }
n=0
while kill -0 $pid 2>/dev/null; do
    n=$((n + 1))
    [ $n -lt 100 ] || { kill $pid; echo "korvant did not close after WM_DELETE_WINDOW"; exit 1; }
    sleep 0.2
done
wait $pid
status=$?
[ $status -eq 0 ] || { echo "korvant ended with status $status: $(cat /tmp/korvant.out)"; exit 1; }
CHECK
chmod 755 "$chroot/tmp/window-check.sh"
as_user env PATH=/usr/local/bin:/usr/bin:/bin timeout 120 /tmp/window-check.sh \
    >"$work/window.log" 2>&1 || fail "$(cat "$work/window.log")"
say "$(head -n 1 "$work/window.log")"
ini=$chroot/home/tester/.config/korvant/KORVANT.ini
[ -s "$ini" ] || fail "korvant left no KORVANT.ini in ~/.config/korvant"
[ "$(stat -c %u "$ini")" = "$(in_root id -u tester)" ] || fail "KORVANT.ini does not belong to the test user"

# 4. apt remove, then apt purge: the user's files stay.
say "apt remove korvant korvant-cli"
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -q korvant korvant-cli' \
    >"$work/apt-remove.log" 2>&1 || fail "apt could not remove the packages, see $work/apt-remove.log"
for f in /usr/bin/korvant /usr/bin/korvant-cli /usr/bin/korvant-prefixes /usr/share/korvant; do
    [ ! -e "$chroot$f" ] || fail "$f is still there after apt remove"
done
[ -s "$ini" ] && [ -s "$reports/JA1ZZZ.sum" ] || fail "apt remove took the user's files"
# Installed again and purged: the packages keep no configuration of their
# own, so after the removal dpkg knows nothing more to purge.
say "apt install both again, then apt purge korvant korvant-cli"
in_root sh -c 'cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./korvant-cli_*.deb ./korvant_*.deb &&
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q korvant korvant-cli' \
    >"$work/apt-purge.log" 2>&1 || fail "apt could not purge the packages, see $work/apt-purge.log"
left=$(in_root dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' korvant korvant-cli 2>/dev/null |
    awk '$1 != "un" { print $2 }')
[ -z "$left" ] || fail "dpkg still knows of: $left"
for f in /usr/bin/korvant /usr/bin/korvant-cli /usr/share/korvant /usr/share/doc/korvant \
    /usr/share/doc/korvant-cli; do
    [ ! -e "$chroot$f" ] || fail "$f is still there after apt purge"
done
[ -s "$ini" ] && [ -s "$reports/JA1ZZZ.sum" ] || fail "apt purge took the user's files"

unmount_all
say "passed in $(($(date +%s) - started)) s"
