#!/usr/bin/env bash
# Starts the 64-bit build of the program under Wine with the given arguments.
# Without a display it runs inside Xvfb and saves a screenshot every few
# seconds to build/artifacts/run.png.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-session.sh
export WINEPREFIX=${WINEPREFIX:-$PWD/build/wineprefix}
headless=""
[ -z "${DISPLAY:-}" ] && headless=1
wine_session_start
mkdir -p build/artifacts
if [ -n "$headless" ]; then
    ( while sleep 3; do import -window root build/artifacts/run.png 2>/dev/null; done ) &
    shooter=$!
fi
"$WINE64" dist/win64/vantorel.exe "$@"
[ -n "$headless" ] && kill "$shooter" 2>/dev/null
wine_session_stop
