#!/usr/bin/env bash
# Sourced, not run: starts a private Wine prefix and (when there is no display)
# an Xvfb server, and exports what Wine needs. wine_session_stop undoes it.
#   source scripts/wine-session.sh && wine_session_start && ... && wine_session_stop

WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

wine_session_start() {
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES='mscoree=;mshtml='   # no offers to install .NET or Gecko
    export WINEARCH=win64
    if [ -z "${WINEPREFIX:-}" ]; then
        export WINEPREFIX
        WINEPREFIX=$(mktemp -d /tmp/vantorel-wine.XXXXXX)
        VANTOREL_OWN_PREFIX=1
    fi
    if [ -z "${DISPLAY:-}" ] || [ -n "${VANTOREL_FORCE_XVFB:-}" ]; then
        local fifo
        fifo=$(mktemp -u /tmp/vantorel-xvfb.XXXXXX)
        mkfifo "$fifo"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
        VANTOREL_XVFB_PID=$!
        local number
        read -r number <"$fifo"
        rm -f "$fifo"
        export DISPLAY=":$number"
    fi
    mkdir -p "$WINEPREFIX"
    # Start the server first, so Wine's background services do not inherit the
    # test runner's pipes; then let the prefix finish its first-run set-up.
    "$WINESERVER" -p
    "$WINE64" cmd /c exit >/dev/null 2>&1
    # Without a window manager a message box is slow to close unless Wine
    # manages no windows itself.
    "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}

wine_session_stop() {
    "$WINESERVER" -k 2>/dev/null || true
    if [ -n "${VANTOREL_XVFB_PID:-}" ]; then
        kill "$VANTOREL_XVFB_PID" 2>/dev/null || true
        wait "$VANTOREL_XVFB_PID" 2>/dev/null || true
    fi
    if [ -n "${VANTOREL_OWN_PREFIX:-}" ] && [ -n "${WINEPREFIX:-}" ]; then
        rm -rf "$WINEPREFIX"
    fi
}

# --- Test drives for the shadow copy stand-ins (snaptools/standin) ---------
# Links in the prefix's dosdevices folder: a drive letter onto a fixture
# folder, and "globalroot" onto the folder that holds the stand-ins' shadow
# copies, so \\?\GLOBALROOT\Device\HarddiskVolumeShadowCopyN\x opens
# <folder>/Device/HarddiskVolumeShadowCopyN/x. Need a started session.
#   wine_session_map_test_drive t /tmp/fixture
#   wine_session_map_globalroot /tmp/shadows
#   wine_session_unmap_test_link t:    (or globalroot)
wine_session_map_test_drive() {
    local letter=${1,,}
    letter=${letter%:}
    mkdir -p "$2"
    ln -sfn "$(realpath "$2")" "$WINEPREFIX/dosdevices/$letter:"
}

wine_session_map_globalroot() {
    mkdir -p "$1"
    ln -sfn "$(realpath "$1")" "$WINEPREFIX/dosdevices/globalroot"
}

wine_session_unmap_test_link() {
    rm -f "$WINEPREFIX/dosdevices/${1,,}"
}
