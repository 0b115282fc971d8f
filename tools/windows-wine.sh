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
export WINEDLLOVERRIDES="mscoree,mshtml="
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
