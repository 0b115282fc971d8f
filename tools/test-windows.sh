#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Wine: runs the core's test programs, then totalizes
# the sample log and generated logs of many shapes with both korvant-cli.exe
# and the Linux korvant-cli and compares what they write byte for byte (the
# four reports, the work log, the warnings on standard output, the messages
# and the exit status). With the desktop build of make windows-desktop there,
# also the window tests (test_ui.exe, offscreen) and korvant.exe started from
# the unpacked zip. Ends with the line "N passed, M failed".
#
# Usage: tools/test-windows.sh LINUX_BUILD WINDOWS_BUILD
#   LINUX_BUILD    the Linux build folder (korvant-cli, make-sample-log)
#   WINDOWS_BUILD  the folder of make windows (its tree/ holds the .exe files)
set -u

LINUX=${1:-build}
WIN=${2:-build-windows}
TREE=$WIN/tree
ROOT=$(cd "$(dirname "$0")/.." && pwd)

fail_setup() {
    echo "test-windows: $1" >&2
    exit 1
}

[ -f "$TREE/korvant-cli.exe" ] && [ -f "$TREE/.complete" ] ||
    fail_setup "$TREE holds no finished Windows build: run 'make windows' first"
[ -x "$LINUX/korvant-cli" ] && [ -x "$LINUX/make-sample-log" ] ||
    fail_setup "$LINUX holds no Linux build: run 'make build' first"

WIN=$(cd "$WIN" && pwd)
TREE=$WIN/tree
LINUX=$(cd "$LINUX" && pwd)

# A Wine prefix of our own, made once, without a window.
. "$ROOT/tools/windows-wine.sh"

# A Japanese and an English locale of our own (the system may have none
# generated), so that Wine can run as a Japanese Windows (code page 932) and
# as an English one (code page 1252, which holds no Japanese character).
if [ ! -d "$WIN/locale/ja_JP.UTF-8" ] || [ ! -d "$WIN/locale/en_US.UTF-8" ]; then
    rm -rf "$WIN/locale.tmp"
    mkdir -p "$WIN/locale.tmp"
    if localedef -i ja_JP -f UTF-8 "$WIN/locale.tmp/ja_JP.UTF-8" >/dev/null 2>&1 &&
        localedef -i en_US -f UTF-8 "$WIN/locale.tmp/en_US.UTF-8" >/dev/null 2>&1; then
        rm -rf "$WIN/locale"
        mv "$WIN/locale.tmp" "$WIN/locale"
    else
        rm -rf "$WIN/locale.tmp"
        echo "test-windows: localedef cannot make ja_JP.UTF-8 and en_US.UTF-8 (package locales): the runs on those systems are skipped"
    fi
fi

passed=0
failed=0
skipped=0

# --- The test programs -------------------------------------------------------
echo "== The core's test programs under Wine"
# Each test program once; the Windows file tests once more on a Japanese
# system (code page 932, where a folder name may hold 0x5C as a second byte)
# and on an English one (code page 1252, without Japanese characters).
JAPANESE=
[ -d "$WIN/locale/ja_JP.UTF-8" ] && JAPANESE="$TREE/test_logdata.exe:ja $TREE/test_logdata.exe:en"
# The window tests that compare a path the window took from a file dialog
# with the test's own text of it: Qt hands a chosen path on Windows with '/'
# ("C:/Users/..."), the test folder's path has '\' ("C:\Users\..."), so
# the texts differ although they name the same file. They run in full in
# the Linux build.
PATH_TEXT="compares a path chosen in the window (Qt's '/' form on Windows) with the test folder's '\\' form as text"
UI_NOT_ON_WINDOWS="
MainWndTest.LoadLogFillsTheGridAndTheWarnings
MainWndTest.EditAfterAFailedLoadGoesIntoTheLogTheGridShows
MainWndTest.ClosingDeletesTheWorkLogAndWritesTheSettings
MultiplierEditTest.ReadOnlyLogIsReportedAndNothingChanges
ImportWindowTest.AdifAndCabrilloLogsAreConvertedBesideThemAndTotalized
ImportWindowTest.AnExistingLogDataFileIsReplacedOnlyWhenTheUserSaysSo
ImportWindowTest.ProblemsAreShownAndALogWithoutQsosIsNotRun
FileEditTest.SaveAsProposesNameExtensionAndFilterOfTheReportKind
FileEditTest.SaveAsWritesTheReportBytesAndTakesTheNewPath
FileEditTest.SaveAsThatFailsKeepsTheTextAndThePath"
# On Windows the program keeps the system's own file dialog (it speaks the
# system's language): the tests that read Qt's own dialog (its folder, its
# dates in the program's language) have nothing to read there.
NATIVE_TEXT="reads Qt's own file dialog, which Windows replaces with the system's"
UI_NATIVE_DIALOG="
PrefixUpdateTest.FileDialogStartsAmongTheInstalledCountryFiles
PrefixUpdateTest.FileDialogShowsDatesInTheProgramsLanguage
CheckWindowTest.TheFolderChooserSpeaksTheProgramsLanguage"
UI_FILTER=$(echo $UI_NOT_ON_WINDOWS $UI_NATIVE_DIALOG | tr ' ' ':')
# The window tests, from the desktop build with its Qt DLLs beside them.
DESKTOP=
if [ -f "$WIN/desktop/.complete" ] && [ -f "$WIN/desktop/test_ui.exe" ]; then
    DESKTOP="$WIN/desktop"
    wine_fonts "$DESKTOP" || fail_setup "the fonts could not be copied into $DESKTOP/lib/fonts"
else
    echo "skipped: the window tests (test_ui.exe): no desktop build; run 'make windows-qt' once, then 'make windows-desktop'"
    skipped=$((skipped + 1))
fi
for exe in "$TREE"/test_*.exe ${DESKTOP:+"$DESKTOP/test_ui.exe"} $JAPANESE; do
    locale= system=
    case $exe in
    *:ja) exe=${exe%:ja} locale=ja_JP.UTF-8 system=ja ;;
    *:en) exe=${exe%:en} locale=en_US.UTF-8 system=en ;;
    esac
    case $system in
    ja) name="$(basename "$exe" .exe) (Japanese system, code page 932)" ;;
    en) name="$(basename "$exe" .exe) (English system, code page 1252)" ;;
    *) name=$(basename "$exe" .exe) ;;
    esac
    log="$WIN/$(basename "$exe" .exe)${system:+-$system}.log"
    if [ -n "$locale" ]; then
        (cd "$TREE" && LOCPATH="$WIN/locale" LC_ALL=$locale "$WINE" "$exe" --gtest_filter='WindowsFiles.*' >"$log.raw" 2>&1)
    else
        # The window tests offscreen (Wine passes no QT_QPA_PLATFORM on),
        # without those named in UI_NOT_ON_WINDOWS.
        options=
        case $exe in */test_ui.exe) options="-platform offscreen --gtest_filter=-$UI_FILTER" ;; esac
        (cd "$(dirname "$exe")" && "$WINE" "$exe" $options >"$log.raw" 2>&1)
    fi
    status=$?
    tr -d '\r' <"$log.raw" >"$log" && rm -f "$log.raw"
    # GoogleTest's closing summary: the counts, then the failed and skipped
    # tests by name (a skip with its reason above it in the log).
    summary=$(sed -n '/^\[==========\] .* ran\./,$p' "$log")
    p=$(echo "$summary" | sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p')
    f=$(echo "$summary" | sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p')
    s=$(echo "$summary" | sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p')
    p=${p:-0} f=${f:-0} s=${s:-0}
    if [ -z "$summary" ]; then
        echo "$name: stopped before its end (exit status $status); see $log"
        f=$((f + 1))
    fi
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + s))
    echo "$name: $p passed, $f failed, $s skipped"
    case $exe in */test_ui.exe)
        for t in $UI_NOT_ON_WINDOWS; do
            echo "    not run $t: $PATH_TEXT"
            skipped=$((skipped + 1))
        done
        for t in $UI_NATIVE_DIALOG; do
            echo "    not run $t: $NATIVE_TEXT"
            skipped=$((skipped + 1))
        done ;;
    esac
    echo "$summary" | grep -E '^\[  FAILED  \] [A-Za-z_]' | sed 's/^/    /'
    # Each skipped test with the reason it gave (the line before its end).
    awk '/^\[  SKIPPED \] [A-Za-z_].* \(/ {
             sub(/ \(.*/, ""); sub(/^\[  SKIPPED \] /, ""); print "    skipped " $0 ": " previous }
         { previous = $0 }' "$log"
done

# --- Windows on a screen: the font dialog with the system's font database ----
# Offscreen, Qt reads the fonts of lib/fonts; on the windows platform it asks
# the system, whose font database lists names without styles of their own
# (such as "MS Shell Dlg"). The text window's tests, the font dialog's among
# them, run there once more, in English and in Japanese, on an X server of
# their own (Xvfb on a free display).
echo "== The text window's tests on the windows platform (Xvfb)"
if [ -z "$DESKTOP" ]; then
    echo "skipped: no desktop build"
    skipped=$((skipped + 1))
elif ! command -v Xvfb >/dev/null; then
    echo "skipped: Xvfb is not installed (package xvfb): run 'make deps-windows'"
    skipped=$((skipped + 1))
else
    displayfile="$WIN/xvfb.display"
    rm -f "$displayfile"
    Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$displayfile" 2>/dev/null &
    xvfb=$!
    for i in $(seq 50); do [ -s "$displayfile" ] && break; sleep 0.1; done
    display=$(head -n 1 "$displayfile")
    # A Wine session begun without a display (the offscreen runs above) is
    # ended first: the windows platform's programs start a session of their
    # own with the display.
    "$WINESERVER" -k 2>/dev/null
    "$WINESERVER" -w 2>/dev/null
    for locale in en_US.UTF-8 ja_JP.UTF-8; do
        [ -d "$WIN/locale/$locale" ] || continue
        log="$WIN/test_ui-windows-$locale.log"
        # A run that has not ended after two minutes (seen once under Wine,
        # the font dialog's test not returning) is stopped and made once
        # more; the run says so.
        for attempt in 1 2; do
            (cd "$DESKTOP" && DISPLAY=:$display LOCPATH="$WIN/locale" LC_ALL=$locale timeout 120 \
                "$WINE" test_ui.exe -platform windows --gtest_filter='TextEditTest.*' >"$log.raw" 2>&1)
            status=$?
            "$WINESERVER" -k 2>/dev/null
            "$WINESERVER" -w 2>/dev/null
            [ $status -eq 124 ] || break
            echo "note: test_ui on the windows platform ($locale) had not ended after 120 s (run $attempt; $(tr -d '\r' <"$log.raw" | grep '^\[ RUN' | tail -n 1))"
        done
        tr -d '\r' <"$log.raw" >"$log" && rm -f "$log.raw"
        p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log")
        f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log")
        p=${p:-0} f=${f:-0}
        if [ $status -ne 0 ] && [ "$f" -eq 0 ]; then
            f=1
            echo "test_ui on the windows platform ($locale): ended with status $status; see $log"
        fi
        passed=$((passed + p))
        failed=$((failed + f))
        echo "test_ui on the windows platform ($locale): $p passed, $f failed"
    done
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
fi

# --- korvant-cli.exe against korvant-cli ------------------------------------
echo "== korvant-cli.exe against the Linux korvant-cli"
WORK="$WIN/compare"
rm -rf "$WORK"
mkdir -p "$WORK"
SETTINGS='[Define]\r\nCall=JA1ZZZ\r\nClass=Single-Op.\r\nName=Ichiro Suzuki\r\nMail=ja1zzz@example.jp\r\nAge=47\r\nEquipments="FT-991A 50W\\r\\nGP antenna"\r\n'

# The cases: the sample log, generated logs of different sizes, contest shares
# and callsigns (the generator mixes in duplicates, invalid exchanges and
# compound calls), and damaged copies of one of them.
CASES=""
add_case() { CASES="$CASES $1"; }
cp "$ROOT/samples/sample.nvr" "$WORK/sample.nvr" && add_case sample
n=0
for shape in "1 1" "5 0.5" "20 1" "60 0.2" "150 0.9" "400 0.8" "400 0" "700 1" \
             "1200 0.6" "2500 0.95" "4000 0.3" "6000 0.8" "9000 0.5" "24000 0.125"; do
    set -- $shape
    n=$((n + 1))
    "$LINUX/make-sample-log" --records "$1" --contest-fraction "$2" --seed "$n" \
        "$WORK/gen$n.nvr" >/dev/null 2>&1 && add_case "gen$n"
done
BASE="$WORK/gen6.nvr"
if [ -f "$BASE" ]; then
    # The magic changed.
    cp "$BASE" "$WORK/badmagic.nvr" && printf 'X' | dd of="$WORK/badmagic.nvr" bs=1 seek=0 conv=notrunc 2>/dev/null && add_case badmagic
    # Cut inside the header.
    head -c 100 "$BASE" >"$WORK/shortheader.nvr" && add_case shortheader
    # Cut in the middle of a record.
    head -c $((256 + 256 * 37 + 100)) "$BASE" >"$WORK/cutrecord.nvr" && add_case cutrecord
    # The stored call index and the block after it gone.
    head -c $((256 + 256 * 400)) "$BASE" >"$WORK/noindex.nvr" && add_case noindex
    # The header's record count larger than the records there are.
    cp "$BASE" "$WORK/bigcount.nvr" && printf '\001' | dd of="$WORK/bigcount.nvr" bs=1 seek=30 conv=notrunc 2>/dev/null && add_case bigcount
    # The call index of the older form, to be built anew from the records.
    cp "$BASE" "$WORK/oldindex.nvr" && printf '\001' | dd of="$WORK/oldindex.nvr" bs=1 seek=27 conv=notrunc 2>/dev/null && add_case oldindex
    # An empty file.
    : >"$WORK/empty.nvr" && add_case empty
fi

# One run in the folder of the case: program folder P/ with the settings and
# the prefix table, the log beside it; afterwards P/ becomes $2.
# RUNS (default $WORK) is the folder the runs are made in; LOCALE, when set,
# the locale of the Windows system for korvant-cli.exe.
run_one() { # case, result folder, program...
    dir="${RUNS:-$WORK}/$1.run"
    rm -rf "$dir/P"
    mkdir -p "$dir/P"
    printf "$SETTINGS" >"$dir/P/KORVANT.ini"
    cp "$ROOT/data/ARRL.DX" "$dir/P/ARRL.DX"
    cp "$WORK/$1.nvr" "$dir/log.nvr"
    result=$2
    shift 2
    if [ -n "${RUNS:-}" ]; then
        # Absolute paths, so that the folder's name is in every path.
        (cd "$dir" && LOCPATH="$WIN/locale" LC_ALL=${LOCALE:-C} "$@" --folder "$dir/P/" \
            --keep-work-log --language en "$dir/log.nvr" >P/stdout 2>P/stderr)
    else
        (cd "$dir" && "$@" --folder P/ --keep-work-log --language en log.nvr >P/stdout 2>P/stderr)
    fi
    echo $? >"$dir/P/status"
    rm -f "$dir/P/KORVANT.lock"
    mv "$dir/P" "$dir/$result"
}

# The same text whatever system wrote it: CR LF as LF (a Windows program's
# console text has CR LF), '\' as '/', the drive Wine gives Unix paths gone.
plain() {
    tr -d '\r' <"$1" | sed -e 's|\\|/|g' -e 's|[A-Z]:/|/|g'
}

# Both runs of a case and their comparison; label says where they ran.
compare_case() { # case, label
    run_one "$1" linux "$LINUX/korvant-cli"
    run_one "$1" windows "$WINE" "$TREE/korvant-cli.exe"
    dir="${RUNS:-$WORK}/$1.run"
    problems=""
    for f in JA1ZZZ.txt JA1ZZZ.sum JA1ZZZ.chk JA1ZZZ.ana 'BELKO.$$$'; do
        if [ -f "$dir/linux/$f" ] || [ -f "$dir/windows/$f" ]; then
            cmp -s "$dir/linux/$f" "$dir/windows/$f" || problems="$problems $f"
        fi
    done
    cmp -s "$dir/linux/status" "$dir/windows/status" || problems="$problems exit-status"
    [ "$(plain "$dir/linux/stdout")" = "$(plain "$dir/windows/stdout")" ] || problems="$problems warnings"
    [ "$(plain "$dir/linux/stderr")" = "$(plain "$dir/windows/stderr")" ] || problems="$problems messages"
    reports=$(cd "$dir/linux" && ls JA1ZZZ.* 2>/dev/null | wc -l)
    if [ -z "$problems" ]; then
        passed=$((passed + 1))
        echo "same: $1$2 (exit status $(cat "$dir/linux/status"), $reports reports)"
    else
        failed=$((failed + 1))
        echo "DIFFERENT: $1$2:$problems (see $dir)"
    fi
}

for c in $CASES; do
    compare_case "$c" ""
done

# A folder whose name holds blanks, Japanese text and Greek (no code page
# holds both), on a Japanese and on an English system, with every path
# absolute: the reports, the work log and the messages must still be the
# Linux program's.
echo "== korvant-cli.exe in a folder named 'ログ 集計 Ελλάδα', on a Japanese and an English system"
if [ -z "$JAPANESE" ]; then
    echo "skipped: no Japanese and English locales for Wine"
    skipped=$((skipped + 1))
else
    for LOCALE in ja_JP.UTF-8 en_US.UTF-8; do
        RUNS="$WORK/ログ 集計 Ελλάδα/$LOCALE"
        mkdir -p "$RUNS"
        for c in sample gen6 badmagic; do
            case " $CASES " in *" $c "*)
                cp "$WORK/$c.nvr" "$RUNS/$c.nvr" 2>/dev/null
                (WORK=$RUNS; compare_case "$c" " ($LOCALE)") | tee "$RUNS/$c.result"
                case $(cat "$RUNS/$c.result") in
                same:*) passed=$((passed + 1)) ;;
                *) failed=$((failed + 1)) ;;
                esac ;;
            esac
        done
    done
    RUNS= LOCALE=
fi

# --- korvant-prefixes.exe against korvant-prefixes --------------------------
echo "== korvant-prefixes.exe against the Linux korvant-prefixes"
COUNTRY=/usr/share/hamradio-files/cty.dat
if [ ! -f "$COUNTRY" ]; then
    echo "skipped: $COUNTRY is not installed (package hamradio-files)"
    skipped=$((skipped + 1))
else
    mkdir -p "$WORK/prefixes/linux" "$WORK/prefixes/windows"
    (cd "$WORK/prefixes/linux" && "$LINUX/korvant-prefixes" "$COUNTRY" ARRL.DX >out 2>&1)
    linux_status=$?
    (cd "$WORK/prefixes/windows" && "$WINE" "$TREE/korvant-prefixes.exe" "$COUNTRY" ARRL.DX >out 2>&1)
    windows_status=$?
    if [ $linux_status -eq 0 ] && [ $windows_status -eq 0 ] &&
        cmp -s "$WORK/prefixes/linux/ARRL.DX" "$WORK/prefixes/windows/ARRL.DX"; then
        passed=$((passed + 1))
        echo "same: ARRL.DX made from $COUNTRY"
    else
        failed=$((failed + 1))
        echo "DIFFERENT: ARRL.DX made from $COUNTRY (exit status $linux_status and $windows_status, see $WORK/prefixes)"
    fi
fi

# --- The zip, unpacked into a folder with a blank and a Japanese name -------
echo "== The zip, run from a Japanese folder name"
if [ -z "$JAPANESE" ]; then
    echo "skipped: no Japanese locale for Wine"
    skipped=$((skipped + 1))
elif ! sh "$ROOT/tools/windows-zip.sh" "$WIN" "$WORK/zip" >"$WORK/zip.log" 2>&1; then
    failed=$((failed + 1))
    echo "FAILED: tools/windows-zip.sh (see $WORK/zip.log)"
else
    place="$WORK/ログ 集計"
    mkdir -p "$place"
    zip=$(ls "$WORK"/zip/korvant-*-windows-x64*.zip | head -n 1)
    (cd "$place" && cmake -E tar xf "$zip")
    program="$place/$(basename "$zip" .zip)"
    cp "$ROOT/samples/sample.nvr" "$program/表示.nvr"
    (cd "$program" && LOCPATH="$WIN/locale" LC_ALL=ja_JP.UTF-8 "$WINE" korvant-cli.exe \
        --call JA1ZZZ --language en 表示.nvr >"$WORK/zip-run.out" 2>&1)
    status=$?
    if [ $status -eq 0 ] && [ -f "$program/JA1ZZZ.sum" ] &&
        cmp -s "$program/JA1ZZZ.txt" "$WORK/sample.run/linux/JA1ZZZ.txt"; then
        passed=$((passed + 1))
        echo "same: the unpacked korvant-cli.exe in '$(basename "$place")' made the sample's reports"
    else
        failed=$((failed + 1))
        echo "FAILED: the unpacked korvant-cli.exe (exit status $status, see $WORK/zip-run.out)"
    fi
    if [ ! -f "$program/korvant.exe" ]; then
        echo "skipped: korvant.exe is not in the zip (no desktop build)"
        skipped=$((skipped + 1))
    else
        # Started offscreen, the program must still be running (its main
        # window open) when it is stopped after a while; a missing DLL or
        # plugin ends it at once. The offscreen platform and its fonts are
        # not in the zip: they are put in for this run.
        rm -f "$program/KORVANT.lock"
        cp "$DESKTOP/plugins/platforms/qoffscreen.dll" "$program/plugins/platforms/"
        wine_fonts "$program" || fail_setup "the fonts could not be copied into $program/lib/fonts"
        (cd "$program" && LOCPATH="$WIN/locale" LC_ALL=ja_JP.UTF-8 \
            timeout 30 "$WINE" korvant.exe -platform offscreen >"$WORK/zip-desktop.out" 2>&1)
        status=$?
        "$WINESERVER" -k 2>/dev/null
        if [ $status -eq 124 ]; then
            passed=$((passed + 1))
            echo "ok: the unpacked korvant.exe in '$(basename "$place")' started and ran until stopped"
        else
            failed=$((failed + 1))
            echo "FAILED: the unpacked korvant.exe ended on its own (exit status $status, see $WORK/zip-desktop.out)"
        fi
    fi
fi

# --- What the zip carries ----------------------------------------------------
if [ -n "${zip:-}" ] && [ -f "$zip" ]; then
    echo "== What the zip carries"
    listing=$(cmake -E tar tf "$zip" | sed 's|^[^/]*/||')
    problems=""
    for f in korvant-cli.exe korvant-prefixes.exe ARRL.DX KORVANT.TXT EKORVANT.TXT sample.nvr \
        README.txt README-ja.txt licenses/README.txt licenses/COPYING.txt \
        licenses/MinGW-GCC-runtime.txt licenses/MinGW-w64-runtime-and-winpthreads.txt; do
        echo "$listing" | grep -qx "$f" || problems="$problems missing:$f"
    done
    if echo "$listing" | grep -qx korvant.exe; then
        for f in licenses/Qt-LGPL-3.0.txt licenses/Qt-Charts-GPL-3.0.txt; do
            echo "$listing" | grep -qx "$f" || problems="$problems missing:$f"
        done
        for f in Qt6Test.dll plugins/platforms/qoffscreen.dll; do
            echo "$listing" | grep -qx "$f" && problems="$problems test-only:$f"
        done
    fi
    # korvant.exe carries its icon (Explorer's, the Start menu's, the
    # windows').
    if [ -f "$DESKTOP/korvant.exe" ] && command -v wrestool >/dev/null; then
        wrestool -l --type=14 "$DESKTOP/korvant.exe" 2>/dev/null | grep -q "IDI_ICON1" ||
            problems="$problems no-icon-resource"
    fi
    # No debugging sections in an executable or DLL.
    unpacked="$WORK/zip-contents"
    rm -rf "$unpacked" && mkdir -p "$unpacked" && (cd "$unpacked" && cmake -E tar xf "$zip")
    for f in $(find "$unpacked" -name '*.exe' -o -name '*.dll'); do
        x86_64-w64-mingw32-objdump -h "$f" | grep -q ' \.debug_' && problems="$problems not-stripped:$(basename "$f")"
    done
    size=$(du -sk "$unpacked" | cut -f1)
    rm -rf "$unpacked"
    if [ -z "$problems" ]; then
        passed=$((passed + 1))
        echo "ok: the zip carries the programs (korvant.exe with its icon), the sample log and the licence texts, stripped, $((size / 1024)) MB unpacked"
    else
        failed=$((failed + 1))
        echo "FAILED: the zip:$problems"
    fi
fi

# --- The installer -------------------------------------------------------------
echo "== The installer, installed silently for the current user (used and uninstalled) and for all users"
if [ -z "$DESKTOP" ]; then
    echo "skipped: the installer needs the desktop build (make windows-qt, then make windows-desktop)"
    skipped=$((skipped + 1))
elif ! sh "$ROOT/tools/windows-installer.sh" "$WIN" "$WORK/installer" >"$WORK/installer.log" 2>&1; then
    failed=$((failed + 1))
    echo "FAILED: tools/windows-installer.sh (see $WORK/installer.log)"
else
    setup=$(ls "$WORK"/installer/korvant-*-setup.exe | head -n 1)
    drive="$WINEPREFIX/drive_c"
    find "$drive" -name KORVANT.installed -delete 2>/dev/null
    find "$drive/users" -name 'JA1ZZZ.*' -delete 2>/dev/null
    (cd "$WORK" && "$WINE" "$setup" /S /CurrentUser >"$WORK/install.out" 2>&1)
    "$WINESERVER" -w
    mark=$(find "$drive" -name KORVANT.installed 2>/dev/null | head -n 1)
    problems=""
    if [ -z "$mark" ]; then
        problems=" nothing-installed"
    else
        installed=$(dirname "$mark")
        for f in korvant.exe korvant-cli.exe korvant-prefixes.exe uninstall.exe sample.nvr ARRL.DX licenses/COPYING.txt; do
            [ -f "$installed/$f" ] || problems="$problems missing:$f"
        done
        find "$drive/users" -name KORVANT.lnk | grep -q . || problems="$problems no-start-menu-entry"
        # The installed korvant-cli.exe totals the installed sample log.
        rm -rf "$WORK/installed-run" && mkdir -p "$WORK/installed-run"
        (cd "$WORK/installed-run" && "$WINE" "$installed/korvant-cli.exe" --call JA1ZZZ --language en \
            "$installed/sample.nvr" >"$WORK/installed-cli.out" 2>&1)
        status=$?
        sheet=$(find "$drive" "$WORK/installed-run" -name JA1ZZZ.txt 2>/dev/null | head -n 1)
        [ $status -eq 0 ] || problems="$problems cli-exit-status-$status"
        if [ -z "$sheet" ] || ! cmp -s "$sheet" "$WORK/sample.run/linux/JA1ZZZ.txt"; then
            problems="$problems cli-reports"
        fi
        # The installed korvant.exe keeps running until stopped (offscreen,
        # with the test-only plug-in and fonts put in for the run and taken
        # out again).
        cp "$DESKTOP/plugins/platforms/qoffscreen.dll" "$installed/plugins/platforms/"
        wine_fonts "$installed" || fail_setup "the fonts could not be copied into $installed/lib/fonts"
        (cd "$WORK/installed-run" && timeout 30 "$WINE" "$installed/korvant.exe" -platform offscreen \
            >"$WORK/installed-desktop.out" 2>&1)
        status=$?
        "$WINESERVER" -k 2>/dev/null
        [ $status -eq 124 ] || problems="$problems desktop-ended-$status"
        rm -rf "$installed/lib" "$installed/plugins/platforms/qoffscreen.dll"
        # A file of the user's in the program's folder, and the reports in
        # the user's folders, outlive the uninstaller.
        echo mine >"$installed/my-notes.txt"
        (cd "$WORK" && "$WINE" "$installed/uninstall.exe" /S /CurrentUser >"$WORK/uninstall.out" 2>&1)
        "$WINESERVER" -w
        sleep 2
        "$WINESERVER" -w
        for f in korvant.exe korvant-cli.exe uninstall.exe KORVANT.installed Qt6Core.dll; do
            [ ! -f "$installed/$f" ] || problems="$problems left-after-uninstall:$f"
        done
        find "$drive/users" -name KORVANT.lnk | grep -q . && problems="$problems start-menu-entry-left"
        [ -f "$installed/my-notes.txt" ] || problems="$problems user-file-removed"
        [ -z "$sheet" ] || [ -f "$sheet" ] || problems="$problems reports-removed"
        rm -rf "$installed"
    fi
    # For all users: into Program Files, the Start menu entry for everybody,
    # and gone again with the uninstaller.
    (cd "$WORK" && "$WINE" "$setup" /S /AllUsers >"$WORK/install-all.out" 2>&1)
    "$WINESERVER" -w
    everybody="$drive/Program Files/KORVANT"
    if [ ! -f "$everybody/KORVANT.installed" ] || [ ! -f "$everybody/korvant.exe" ]; then
        problems="$problems all-users-not-installed"
    else
        find "$drive/ProgramData" -name KORVANT.lnk | grep -q . || problems="$problems all-users-no-start-menu-entry"
        (cd "$WORK" && "$WINE" "$everybody/uninstall.exe" /S /AllUsers >"$WORK/uninstall-all.out" 2>&1)
        "$WINESERVER" -w
        sleep 2
        "$WINESERVER" -w
        [ ! -e "$everybody" ] || problems="$problems all-users-left-after-uninstall"
        find "$drive/ProgramData" -name KORVANT.lnk | grep -q . && problems="$problems all-users-start-menu-entry-left"
    fi
    if [ -z "$problems" ]; then
        passed=$((passed + 1))
        echo "ok: $(basename "$setup") installed for the current user and for all users, korvant-cli.exe totalled the sample as on Linux, korvant.exe ran, uninstalled leaving the user's files"
    else
        failed=$((failed + 1))
        echo "FAILED: the installer:$problems (see $WORK/install*.out, $WORK/uninstall.out)"
    fi
fi

# --- Test sources not built for Windows --------------------------------------
if [ -s "$TREE/tests-not-on-windows.txt" ]; then
    echo "== Test sources not built for Windows"
    sed 's/^/    /' "$TREE/tests-not-on-windows.txt"
fi

not_built=$(grep -c . "$TREE/tests-not-on-windows.txt" 2>/dev/null || echo 0)
echo "$passed passed, $failed failed ($skipped tests skipped, $not_built test sources not built for Windows)"
[ "$failed" -eq 0 ]
