#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures of the windows for the README: the main window after totalizing the
# sample log, the setup dialog, a report viewer, the statistics window, the
# About box and the log check window on a simulated contest (build/make-contest),
# in English and Japanese, rendered offscreen into docs/*.png.
#
#   sh tools/screenshots.sh [BUILD]        (make screenshots runs it with the build folder)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in
    /*) ;;
    *) build=$root/$build ;;
esac

renderer=$build/test_ui
if [ ! -x "$renderer" ]; then
    echo "screenshots: $renderer is missing; build first (make build)" >&2
    exit 1
fi
if [ ! -x "$build/make-contest" ]; then
    echo "screenshots: $build/make-contest is missing; build first (make build)" >&2
    exit 1
fi
if [ ! -f "$root/samples/sample.nvr" ]; then
    echo "screenshots: $root/samples/sample.nvr is missing" >&2
    exit 1
fi
# The Japanese captions need a Japanese font (fonts-ipafont-gothic).
if command -v fc-list >/dev/null 2>&1 && ! fc-list :lang=ja family | grep -q .; then
    echo "screenshots: no Japanese font installed (fonts-ipafont-gothic); the Japanese pictures would show boxes" >&2
    exit 1
fi

# A screen of a common desktop size, so that the pictures show the viewers
# beside the main window as a user sees them.
config=$(mktemp)
trap 'rm -f "$config"' EXIT
cat >"$config" <<'EOF'
{ "screens": [ { "name": "Screen", "x": 0, "y": 0, "width": 1600, "height": 900,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
EOF
QT_QPA_PLATFORM="offscreen:configfile=$config" "$renderer" --screenshots "$root/docs"
