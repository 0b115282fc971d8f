# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the Windows scripts: finds Wine and makes the Wine prefix of the
# Windows build folder $WIN once, without a window (no Mono or Gecko asked
# for), under another name renamed when whole. Sets WINE and WINEPREFIX.
# Needs a fail_setup function that prints its message and exits.
WINE=$(command -v wine64 || true)
[ -n "$WINE" ] || [ ! -x /usr/lib/wine/wine64 ] || WINE=/usr/lib/wine/wine64
[ -n "$WINE" ] || fail_setup "wine64 is not installed: run 'make deps-windows' first"
WINESERVER=$(dirname "$WINE")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver || echo wineserver)
export WINEDEBUG=-all
# No menu entries or file associations of the host's desktop are made from
# the Windows programs' shortcuts (winemenubuilder).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WIN/wineprefix/system.reg" ]; then
    echo "Making the Wine prefix $WIN/wineprefix (once)"
    rm -rf "$WIN/wineprefix" "$WIN/wineprefix.tmp"
    WINEPREFIX="$WIN/wineprefix.tmp" "$WINE" wineboot -i >"$WIN/wineboot.log" 2>&1 &&
        WINEPREFIX="$WIN/wineprefix.tmp" "$WINESERVER" -w ||
        fail_setup "wineboot failed (see $WIN/wineboot.log)"
    mv "$WIN/wineprefix.tmp" "$WIN/wineprefix"
fi
export WINEPREFIX="$WIN/wineprefix"
# Wine makes the user's shell folders (Documents, Desktop, ...) links to the
# host's home folder: they are made folders of the prefix instead, so that
# nothing a Windows program writes there (the installed program's reports in
# Documents) reaches the home folder.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
    [ -L "$link" ] || continue
    rm -f "$link" && mkdir -p "$link"
done

# Wine hands no QT_* variable of the environment on to a Windows program:
# the programs are given the platform with -platform instead.
#
# Qt's offscreen platform on Windows reads its fonts from the folder
# lib/fonts of its prefix (the exe's folder, by qt.conf), not from the
# system: wine_fonts FOLDER copies the Linux fonts the pictures are made with
# (IPA Gothic, Liberation) there, for the offscreen runs under Wine only.
wine_fonts() {
    [ -d "$1/lib/fonts" ] && return 0
    rm -rf "$1/lib/fonts.tmp"
    mkdir -p "$1/lib/fonts.tmp" || return 1
    for font in /usr/share/fonts/opentype/ipafont-gothic/*.ttf /usr/share/fonts/truetype/liberation2/*.ttf; do
        [ -f "$font" ] && cp "$font" "$1/lib/fonts.tmp/"
    done
    mv "$1/lib/fonts.tmp" "$1/lib/fonts"
}
