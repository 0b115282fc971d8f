#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz harnesses (fuzz/) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into a folder of their own and runs each of them
# for a set time on a corpus seeded from the test fixtures.
#
#   sh tools/fuzz.sh            each harness FUZZ_SECONDS (default 60) seconds (make fuzz),
#                               in build-fuzz/
#   sh tools/fuzz.sh --smoke    each harness FUZZ_SMOKE_SECONDS (default 10) seconds (make test),
#                               in build-fuzz-smoke/
#   sh tools/fuzz.sh NAME...    only the harnesses named (logfile country ini classify import)
#   sh tools/fuzz.sh [--smoke] --folder   prints the folder that run would use
#
# FUZZ_BUILD names another folder. The smoke test and make fuzz each keep
# their own folder, so they can run at the same time without mixing builds,
# logs or crashes; a second run on a folder in use is refused (status 1)
# rather than sharing it.
#
# The harnesses run side by side. The corpus grows in FOLDER/corpus/NAME/
# from one run to the next; an input that crashes a harness is kept in
# FOLDER/crashes/ and the script ends with status 1. Status 77: clang or
# its fuzzer library is missing (make deps installs them).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SMOKE=no
PRINT_FOLDER=no
SECONDS_EACH=${FUZZ_SECONDS:-60}
NAMES=""
for arg in "$@"; do
    case $arg in
        --smoke) SMOKE=yes; SECONDS_EACH=${FUZZ_SMOKE_SECONDS:-10} ;;
        --folder) PRINT_FOLDER=yes ;;
        logfile|country|ini|classify|import) NAMES="$NAMES $arg" ;;
        *) echo "usage: sh tools/fuzz.sh [--smoke] [--folder] [logfile|country|ini|classify|import]..." >&2; exit 2 ;;
    esac
done
[ -n "$NAMES" ] || NAMES="logfile country ini classify import"
if [ $SMOKE = yes ]; then
    OUT=${FUZZ_BUILD:-$ROOT/build-fuzz-smoke}
else
    OUT=${FUZZ_BUILD:-$ROOT/build-fuzz}
fi
if [ $PRINT_FOLDER = yes ]; then
    echo "$OUT"
    exit 0
fi

# One run at a time in a folder: the lock lasts as long as this shell.
mkdir -p "$OUT"
exec 9>"$OUT/.lock"
if ! flock -n 9; then
    echo "fuzz: another fuzz run is using $OUT; not started" >&2
    exit 1
fi

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is missing (make deps installs clang and libclang-rt-dev)" >&2
    exit 77
fi
if ! ls "$(clang++ -print-resource-dir)"/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1; then
    echo "fuzz: the libFuzzer library is missing (make deps installs libclang-rt-dev)" >&2
    exit 77
fi

if [ ! -f "$OUT/build.ninja" ]; then
    cmake -S "$ROOT/fuzz" -B "$OUT" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= >/dev/null
fi
cmake --build "$OUT" >"$OUT/build.log" 2>&1 || { cat "$OUT/build.log" >&2; exit 1; }

# Seeds, made afresh from the fixtures every time.
SEEDS=$OUT/seeds
rm -rf "$SEEDS"
mkdir -p "$SEEDS/logfile" "$SEEDS/country" "$SEEDS/ini" "$SEEDS/classify" "$SEEDS/import" "$OUT/crashes"

n=0
for f in "$ROOT"/samples/*.nvr "$ROOT"/tests/data/*.nvr "$ROOT"/tests/data/*/*.nvr; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    # Large logs are cut to what the harness takes; the header count then lies.
    head -c 65536 "$f" > "$SEEDS/logfile/fixture-$n.nvr"
    # Single records for the tagging harness.
    for r in 0 1 2 3 4 5 6 7; do
        dd if="$f" of="$SEEDS/classify/fixture-$n-$r" bs=256 skip=$((r + 1)) count=1 2>/dev/null || true
        [ -s "$SEEDS/classify/fixture-$n-$r" ] || rm -f "$SEEDS/classify/fixture-$n-$r"
    done
done
if [ -r /usr/share/hamradio-files/MASTER.SCP ]; then
    for seed in 1 2 3; do
        "$OUT/make-sample-log" --records $((seed * 12)) --contest-fraction 0.7 --seed $seed \
            "$SEEDS/logfile/sample-$seed.nvr" >/dev/null 2>&1 || true
    done
    # Callsigns for the shipped table: an odd first byte, then one call a line.
    { printf '\001'; head -n 300 /usr/share/hamradio-files/MASTER.SCP; } > "$SEEDS/country/calls-1"
    { printf '\001'; tail -n 300 /usr/share/hamradio-files/MASTER.SCP; } > "$SEEDS/country/calls-2"
fi
for f in "$ROOT"/data/ARRL.DX "$ROOT"/tests/data/*.DX "$ROOT"/tests/data/*/*.DX; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    # A prefix table: an even first byte, then the file (the head of it for a big one).
    { printf '\000'; head -c 16384 "$f"; } > "$SEEDS/country/table-$n"
done
cp "$ROOT"/fuzz/seeds/ini/* "$SEEDS/ini/" 2>/dev/null || true
cp "$ROOT"/fuzz/seeds/import/* "$SEEDS/import/" 2>/dev/null || true
# The logs of other loggers the tests read.
cp "$ROOT"/tests/data/other-loggers/* "$SEEDS/import/" 2>/dev/null || true
for f in "$ROOT"/tests/data/*.ini "$ROOT"/tests/data/*/*.ini; do
    [ -f "$f" ] && cp "$f" "$SEEDS/ini/"
done
# A record followed by report texts for CheckReport.
printf '59945' > "$SEEDS/classify/report-only"

max_len() {
    case $1 in
        logfile) echo 65536 ;;
        country) echo 16384 ;;
        ini) echo 4096 ;;
        classify) echo 300 ;;
        import) echo 16384 ;;
    esac
}

echo "fuzz: $SECONDS_EACH s each:$NAMES"
for name in $NAMES; do
    mkdir -p "$OUT/corpus/$name"
    ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$OUT/fuzz_$name" -max_total_time="$SECONDS_EACH" -max_len="$(max_len $name)" \
        -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$OUT/crashes/$name-" \
        "$OUT/corpus/$name" "$SEEDS/$name" >"$OUT/$name.log" 2>&1 &
    echo $! > "$OUT/$name.pid"
done

status=0
for name in $NAMES; do
    if wait "$(cat "$OUT/$name.pid")"; then result=ok; else result=FAILED; status=1; fi
    rm -f "$OUT/$name.pid"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$OUT/$name.log" | tail -n 1)
    corpus=$(ls "$OUT/corpus/$name" | wc -l)
    printf 'fuzz %-9s %-6s %10s executions, corpus %s inputs\n' "$name" "$result" "${runs:-?}" "$corpus"
    if [ $result = FAILED ]; then
        grep -E 'ERROR|runtime error|SUMMARY|artifact' "$OUT/$name.log" | head -n 20 >&2 || true
        echo "fuzz: full output in $OUT/$name.log" >&2
    fi
done
crashes=$(ls "$OUT/crashes" | wc -l)
echo "fuzz: $crashes crashing inputs kept in $OUT/crashes"
exit $status
