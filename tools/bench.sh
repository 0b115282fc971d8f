#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Timings of korvant-cli on large generated logs, side by side with reading the
# same file with cat, in the same run.
#
#   sh tools/bench.sh [BUILD]        (make bench)
#
# BUILD is the build folder (default: build); it must hold korvant-cli and
# make-sample-log. The logs are kept in BUILD/bench/ (and written again at each
# bench, see below). Each size is
# timed BENCH_RUNS times (default 9) after one warm-up run, korvant-cli and cat
# taking turns, so that each pair meets the same machine state; the table gives
# the medians, the median and range of the pairs' ratios, and the peak
# memory of korvant-cli (maximum resident set). The core count and load average
# (before and after the timings) are printed with the table: a busy machine
# slows cat and korvant-cli unevenly, and its ratio says little.
#
# The baseline is cat of a copy of each log written the way cat itself writes
# a file: in one sequential pass of large writes (dd with 8 MiB blocks). The
# page cache holds such a file in large pages, and cat reads it faster than the
# generated log, which is written record by record; the ratio is taken against
# that faster figure, so no layout of our own file can flatter it. korvant-cli
# reads the same copy for the ratio: both programs read the same bytes, held
# the same way, in the same rounds. Both are timed on the generated log as
# well ("as made"), whose small pages cost either program more to read.
#
# Both files are written anew at every bench, just before the timings: once
# the system has let a cached file go and read it back (it does so with
# files left alone for a while), it holds it in another layout, and the same
# bytes read slower or faster than when they were written (cat of a copy kept
# for two hours took 0.021 s where a fresh copy took 0.010 s). The logs are
# written by make-sample-log as before, byte for byte the same.
#
# korvant-cli runs as it is used, without --keep-work-log: its work log is
# made anew by every run and removed at its end. The 1,000,000-record log is
# timed once more with --keep-work-log, which writes the work log out.
#
# Goals: the 1,000,000-record log within 2.5 times cat of the copy and under 64 MiB plus its
# sort keys; the realistic log (200,000 records, 3,000 contest QSOs) under 0.1 s.
# Measured on the development machine (15 cores shared with other work, load
# average 0.6 to 2.4): the 1,000,000-record log about 0.036 to 0.039 s, 2.6 to
# 3.1 times cat of the same copy (0.012 to 0.015 s on those benches): the goal
# of 2.5 is not met. Peak about 42 MiB. The log as made about 0.037 to
# 0.045 s. Bound to one processor (taskset -c 0) about 0.072 s with a peak of
# 37 MiB. Much of the rest is reading the log from the system's cache and the
# first touch of the work log's memory (the system clears every large page it
# gives, and a virtual machine may first have to get it from its host, about
# 5 ms for a 2 MB page then). The machine's own speed changes from one
# quarter of an hour to the next: the same build took 0.030 s and 0.045 s.
#
# Then the log check: korvant-check on a simulated contest of 2,000 entries
# of about 1,500 QSOs each (3 million QSOs; made once in BUILD/bench/contest/
# by make-contest), beside cat of all the entries. Goal: within 10 s and 1 GB.
#
# Then the settings file: a 10 MB KORVANT.ini (made once in BUILD/bench/settings/)
# loaded as at start-up, and loaded and saved as a whole run of the program
# does it, beside cat of the same file. Goals: the load within 3 times cat;
# each within 0.25 s and under 64 MiB (the file is read and split once per
# load and once per save; a save also writes and syncs a new file).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
case $BUILD in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
RUNS=${BENCH_RUNS:-9}
BENCH=$BUILD/bench
CLI=$BUILD/korvant-cli
GEN=$BUILD/make-sample-log
SCP=/usr/share/hamradio-files/MASTER.SCP

for tool in "$CLI" "$GEN"; do
    if [ ! -x "$tool" ]; then
        echo "bench: $tool is missing (build first: make build)" >&2
        exit 1
    fi
done
if [ ! -r "$SCP" ]; then
    echo "bench: $SCP is missing (Debian package hamradio-files)" >&2
    exit 1
fi
mkdir -p "$BENCH/program"

# The timing driver: built with the project when it is there, else here.
RUNNER=$BUILD/bench-run
if [ ! -x "$RUNNER" ]; then
    RUNNER=$BENCH/bench-run
    if [ ! -x "$RUNNER" ] || [ "$ROOT/tools/bench-run.cpp" -nt "$RUNNER" ]; then
        ${CXX:-c++} -O2 -std=c++20 -o "$RUNNER" "$ROOT/tools/bench-run.cpp"
    fi
fi

# The program folder: the shipped prefix table and a station callsign.
cp "$ROOT/data/ARRL.DX" "$BENCH/program/ARRL.DX"
printf '[Define]\r\nCall=JA1ZZZ\r\nName=Bench Station\r\n' > "$BENCH/program/KORVANT.ini"

# make_log NAME RECORDS FRACTION: BENCH/NAME.nvr, written anew, record by
# record, at every bench (see the head); when its bytes are those of the last
# bench, it keeps that one's time, so that what is made from it stays valid.
make_log() {
    log=$BENCH/$1.nvr
    args="--records $2 --contest-fraction $3 --seed 1"
    if [ ! -s "$log" ] || [ "$(cat "$log.args" 2>/dev/null)" != "$args" ]; then
        echo "bench: making $log ($2 records, contest fraction $3)" >&2
    fi
    # shellcheck disable=SC2086
    "$GEN" $args --scp "$SCP" "$log.part"
    if [ -s "$log" ] && [ "$(cat "$log.args" 2>/dev/null)" = "$args" ] &&
        cmp -s "$log" "$log.part"; then
        touch -r "$log" "$log.part"
    fi
    mv "$log.part" "$log"
    echo "$args" > "$log.args"
}

make_log log-10k 10000 0.1
make_log log-100k 100000 0.1
make_log log-1m 1000000 0.1
make_log realistic-200k 200000 0.015

# fair_copy NAME: BENCH/fair/NAME.nvr, the log copied in one pass of large
# writes, anew at every bench.
mkdir -p "$BENCH/fair"
fair_copy() {
    copy=$BENCH/fair/$1.nvr
    dd if="$BENCH/$1.nvr" of="$copy.part" bs=8M status=none
    mv "$copy.part" "$copy"
}
for name in log-10k log-100k log-1m realistic-200k; do
    fair_copy "$name"
done

# The machine as the timings meet it.
load_average() {
    cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "unknown"
}
cores=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo "unknown")
echo "machine: $cores cores; load average (1, 5, 15 min) before: $(load_average)"
echo "each line: medians of $RUNS rounds of korvant-cli and cat of the copy written in one pass,"
echo "and of both on the log as made; ratio: the median of the rounds' korvant-cli over cat, of the copy"
printf '%-30s %10s %10s %8s %13s %9s %12s %12s  %s\n' "log" "korvant s" "cat s" "ratio" \
    "ratio range" "peak MiB" "korvant made" "cat as made" "goal"
# bench_log NAME LABEL [OPTION]: one line of the table.
bench_log() {
    name=$1
    log=$BENCH/$name.nvr
    records=$(od -An -t d4 -j 28 -N 4 "$log" | tr -d ' ')
    # shellcheck disable=SC2086
    result=$("$RUNNER" --runs "$RUNS" \
        -- "$CLI" --folder "$BENCH/program" ${3:-} "$BENCH/fair/$name.nvr" \
        -- cat "$BENCH/fair/$name.nvr" \
        -- "$CLI" --folder "$BENCH/program" ${3:-} "$log" \
        -- cat "$log")
    echo "$result" | awk -v name="$name" -v label="$2" -v records="$records" '
        NR == 1 { k = $1; rss = $4; status = $5 }
        NR == 2 { c = $1 }
        NR == 3 { kmade = $1; if ($4 > rss) rss = $4; if (status == 0) status = $5 }
        NR == 4 { made = $1 }
        $1 == "ratio" { ratio = $2; rmin = $3; rmax = $4 }
        END {
            mib = rss / 1024
            goal = ""
            if (name == "log-1m") {
                # 64 MiB plus 16 bytes of sort key per contest QSO (10% of the log).
                limit = 64 + records * 0.1 * 16 / 1048576
                goal = sprintf("memory <= %.1f MiB: %s", limit, mib <= limit ? "met" : "MISSED")
                if (label == "")
                    goal = sprintf("ratio <= 2.5: %s, %s", ratio <= 2.5 ? "met" : "MISSED", goal)
            } else if (name == "realistic-200k") {
                goal = sprintf("under 0.1 s: %s", k < 0.1 && kmade < 0.1 ? "met" : "MISSED")
            }
            if (status != 0) goal = goal " (korvant-cli exit status " status ")"
            printf "%-30s %10.4f %10.4f %8.2f %6.2f-%-6.2f %9.1f %12.4f %12.4f  %s\n",
                   name " (" records ")" label, k, c, ratio, rmin, rmax, mib, kmade, made, goal
        }'
}
for name in log-10k log-100k log-1m realistic-200k; do
    bench_log "$name" ""
done
bench_log log-1m " kept" --keep-work-log
echo "load average after: $(load_average)"

# The same contest QSOs as an ADIF file and as a log data file: the ADIF log of
# the 1,000,000-record log's run, and that ADIF converted back (made once).
ADI=$BENCH/contest-qsos.adi
NVR=$BENCH/contest-qsos.nvr
if [ ! -s "$NVR" ] || [ "$BENCH/log-1m.nvr" -nt "$NVR" ]; then
    echo "bench: making $ADI and $NVR" >&2
    "$CLI" --folder "$BENCH/program" --adif "$ADI" "$BENCH/log-1m.nvr" > /dev/null
    "$CLI" --folder "$BENCH/program" --convert "$NVR" "$ADI" > /dev/null
fi
qsos=$(od -An -t d4 -j 28 -N 4 "$NVR" | tr -d ' ')
result=$("$RUNNER" --runs "$RUNS" \
    -- "$CLI" --folder "$BENCH/program" --keep-work-log "$ADI" \
    -- "$CLI" --folder "$BENCH/program" --keep-work-log "$NVR")
echo
printf '%-30s %10s %10s %8s %12s  %s\n' "same QSOs" "ADIF s" "nvr s" "ratio" "peak MiB" "goal"
echo "$result" | awk -v qsos="$qsos" '
    NR == 1 { a = $1; rss = $4; status = $5 }
    NR == 2 { n = $1 }
    END {
        ratio = n > 0 ? a / n : 0
        # The ADIF file is read straight into the run, in pieces on several
        # threads: per QSO at least as fast as the run on the log data file.
        goal = sprintf("ratio <= 1: %s", ratio <= 1 ? "met" : "MISSED")
        if (status != 0) goal = goal " (korvant-cli exit status " status ")"
        printf "%-30s %10.4f %10.4f %8.2f %12.1f  %s\n", "adif (" qsos " QSOs)", a, n, ratio, rss / 1024, goal
    }'
# One Cabrillo QSO line of some 50 million columns: the memory a line takes is
# bounded (made once).
LONGLINE=$BENCH/long-line.log
if [ ! -s "$LONGLINE" ]; then
    echo "bench: making $LONGLINE" >&2
    awk 'BEGIN {
        printf "START-OF-LOG: 3.0\nQSO: 14000 RY 2023-11-25 1200 JA1ZZZ"
        s = " 5"; for (i = 0; i < 20; i++) s = s s
        for (i = 0; i < 48; i++) printf "%s", s
        printf "\nQSO: 14000 RY 2023-11-25 1200 JA1ZZZ 599 45 JA2BBB 599 60\nEND-OF-LOG:\n"
    }' > "$LONGLINE"
fi
result=$("$RUNNER" --runs "$RUNS" \
    -- "$CLI" --folder "$BENCH/program" --call JA1ZZZ "$LONGLINE" \
    -- cat "$LONGLINE")
echo
printf '%-30s %10s %10s %8s %12s  %s\n' "cabrillo" "korvant s" "cat s" "ratio" "peak MiB" "goal"
echo "$result" | awk '
    NR == 1 { k = $1; rss = $4; status = $5 }
    NR == 2 { c = $1 }
    END {
        ratio = c > 0 ? k / c : 0
        mib = rss / 1024
        goal = sprintf("memory <= 32 MiB: %s", mib <= 32 ? "met" : "MISSED")
        if (status != 0) goal = goal " (korvant-cli exit status " status ")"
        printf "%-30s %10.4f %10.4f %8.2f %12.1f  %s\n", "one line of 50M columns", k, c, ratio, mib, goal
    }'
# A 3 GB ADIF file that is one record and then a hole of zeros: the pages of
# the file read are let go as the reading goes on.
SPARSE=$BENCH/sparse-3g.adi
if [ ! -s "$SPARSE" ]; then
    printf 'sparse\n<EOH>\n<CALL:6>JA2BBB<QSO_DATE:8>20231125<TIME_ON:4>1200<BAND:3>20m<MODE:4>RTTY<RST_SENT:3>599<STX_STRING:2>45<RST_RCVD:3>599<SRX_STRING:2>60<EOR>\n' > "$SPARSE"
    truncate -s 3G "$SPARSE"
fi
result=$("$RUNNER" --runs 3 -- "$CLI" --folder "$BENCH/program" "$SPARSE")
echo
printf '%-30s %10s %12s  %s\n' "sparse ADIF (3 GB)" "s" "peak MiB" "goal"
echo "$result" | awk 'NR == 1 {
    goal = sprintf("peak < 64 MiB: %s", $4 / 1024 < 64 ? "met" : "MISSED")
    printf "%-30s %10.4f %12.1f  %s\n", "one record, then zeros", $1, $4 / 1024, goal }'

# The log check of a whole contest.
CHECK=$BUILD/korvant-check
CONTEST_GEN=$BUILD/make-contest
if [ -x "$CHECK" ] && [ -x "$CONTEST_GEN" ]; then
    CONTEST=$BENCH/contest
    contest_args="--stations 2100 --qsos 1500 --absent 0.05 --far 10 --uniques 200 --seed 1"
    if [ ! -s "$CONTEST/truth.txt" ] || [ "$(cat "$CONTEST/args" 2>/dev/null)" != "$contest_args" ]; then
        echo "bench: making the contest in $CONTEST" >&2
        rm -rf "$CONTEST"
        # shellcheck disable=SC2086
        "$CONTEST_GEN" --prefixes "$ROOT/data/ARRL.DX" $contest_args "$CONTEST"
        echo "$contest_args" > "$CONTEST/args"
    fi
    entries=$(ls "$CONTEST/entries" | wc -l)
    result=$("$RUNNER" --runs "$RUNS" \
        -- "$CHECK" --folder "$BENCH/program" --period "2027-01-02 00:00" "2027-01-03 23:59" \
           --out "$BENCH/check-out" "$CONTEST/entries" \
        -- sh -c 'cat "$1"/*' sh "$CONTEST/entries")
    qsos=$(wc -l < "$CONTEST/truth.txt")
    echo
    printf '%-30s %10s %10s %8s %12s  %s\n' "log check" "check s" "cat s" "ratio" "peak MiB" "goal"
    echo "$result" | awk -v files="$entries" -v qsos="$qsos" -v cores="$cores" '
        NR == 1 { k = $1; rss = $4; status = $5 }
        NR == 2 { c = $1 }
        END {
            ratio = c > 0 ? k / c : 0
            mib = rss / 1024
            goal = sprintf("within 10 s: %s, memory <= 1024 MiB: %s",
                           k <= 10 ? "met" : "MISSED", mib <= 1024 ? "met" : "MISSED")
            if (status != 0) goal = goal " (korvant-check exit status " status ")"
            printf "%-30s %10.4f %10.4f %8.2f %12.1f  %s\n",
                   "contest (" files " files, " int(qsos / 1000) "k QSOs)", k, c, ratio, mib, goal
        }'
    # The verdicts of that check beside the truth the simulator wrote.
    if [ -x "$BUILD/compare-truth" ]; then
        "$BUILD/compare-truth" --prefixes "$ROOT/data/ARRL.DX" "$CONTEST" | tail -n 1
    fi
else
    echo "bench: $CHECK or $CONTEST_GEN is missing (build first: make build); log check not timed" >&2
fi

# The settings file on a large file.
SETTINGS_TOOL=$BUILD/bench-settings
if [ ! -x "$SETTINGS_TOOL" ]; then
    echo "bench: $SETTINGS_TOOL is missing (build first: make build); settings not timed" >&2
    exit 0
fi
SETTINGS=$BENCH/settings
mkdir -p "$SETTINGS"
if [ ! -s "$SETTINGS/KORVANT.ini" ] || [ "$(cat "$SETTINGS/made" 2>/dev/null)" != 10 ]; then
    echo "bench: making $SETTINGS/KORVANT.ini (10 MB)" >&2
    "$SETTINGS_TOOL" --make "$SETTINGS" 10
    echo 10 > "$SETTINGS/made"
fi
echo
printf '%-30s %10s %10s %8s %12s  %s\n' "settings file" "korvant s" "cat s" "ratio" "peak MiB" "goal"
for mode in load save; do
    result=$("$RUNNER" --runs "$RUNS" \
        -- "$SETTINGS_TOOL" "$mode" "$SETTINGS" \
        -- cat "$SETTINGS/KORVANT.ini")
    bytes=$(wc -c < "$SETTINGS/KORVANT.ini")
    echo "$result" | awk -v name="$mode" -v bytes="$bytes" '
        NR == 1 { k = $1; rss = $4; status = $5 }
        NR == 2 { c = $1 }
        END {
            ratio = c > 0 ? k / c : 0
            mib = rss / 1024
            goal = sprintf("under 0.25 s: %s, memory <= 64 MiB: %s",
                           k < 0.25 ? "met" : "MISSED", mib <= 64 ? "met" : "MISSED")
            if (name == "load")
                goal = sprintf("ratio <= 3: %s, %s", ratio <= 3 ? "met" : "MISSED", goal)
            if (status != 0) goal = goal " (bench-settings exit status " status ")"
            printf "%-30s %10.4f %10.4f %8.2f %12.1f  %s\n",
                   "KORVANT.ini " name " (" int(bytes / 1048576) " MB)", k, c, ratio, mib, goal
        }'
done
