#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The demo: totalizes the bundled sample log with korvant-cli, headless, in a
# program folder of its own under the build folder, and shows the result.
#
#   sh tools/demo.sh [BUILD]        (make demo runs it with the build folder)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in
    /*) ;;
    *) build=$root/$build ;;
esac

cli=$build/korvant-cli
sample=$root/samples/sample.nvr
demo=$build/demo

if [ ! -x "$cli" ]; then
    echo "demo: $cli is missing; build first (make build)" >&2
    exit 1
fi

mkdir -p "$demo"
# A program folder of its own: the prefix table beside the program, and the
# station data of a demo station that the sample log never worked.
if [ -f "$build/ARRL.DX" ]; then
    cp "$build/ARRL.DX" "$demo/ARRL.DX"
else
    rm -f "$demo/ARRL.DX"
    echo "demo: no $build/ARRL.DX; multipliers come from the log's own entity fields" >&2
fi
printf '%s\r\n' \
    '[Language]' 'English=1' \
    '[Define]' 'Call=JA1ZZZ' 'Class=Single-Op.' 'Name=Demo Operator' 'Mail=ja1zzz@example.jp' \
    'Equipments="Transceiver 100W\r\nDipole 15m high"' \
    '[Options]' 'CheckOver200=0' > "$demo/KORVANT.ini"

echo "== korvant-cli --folder $demo $sample"
status=0
"$cli" --folder "$demo" --language en "$sample" > "$demo/warnings.txt" || status=$?
cat "$demo/warnings.txt"
echo

if [ "$status" -ne 0 ]; then
    echo "demo: korvant-cli failed (exit status $status)" >&2
    exit "$status"
fi

score=$(sed -n 's/^Total\t\(.*\)$/\1/p' "$demo/warnings.txt" | tr -d '\r')
echo "== Score of JA1ZZZ (total points x total multipliers): $score"
echo
echo "== The four reports:"
for ext in txt sum chk ana; do
    case $ext in
        txt) what="log sheet" ;;
        sum) what="summary sheet" ;;
        chk) what="duplicate check list" ;;
        ana) what="analysis file" ;;
    esac
    if [ -f "$demo/JA1ZZZ.$ext" ]; then
        printf '  %-21s %s\n' "$what" "$demo/JA1ZZZ.$ext"
    else
        printf '  %-21s (not written)\n' "$what"
    fi
done
