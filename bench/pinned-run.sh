#!/usr/bin/env bash
# Runs copy_bench with it and the wineserver pinned to one CPU, in a private
# Wine prefix (and Xvfb when there is no display). Builds first.
#   bench/pinned-run.sh [CPU] [copy_bench options...]
set -euo pipefail
cd "$(dirname "$0")/.."
cpu=${1:-0}
shift || true
scripts/build.sh >/dev/null
source scripts/wine-session.sh
trap wine_session_stop EXIT
wine_session_start
# The wineserver answers every call the program makes; left free to run on
# another CPU it would hide what the calls cost.
taskset -cp "$cpu" "$(pgrep -n -f "$WINESERVER")" >/dev/null
echo "wineserver pinned to CPU $cpu"
"$WINE64" "${VANTOREL_BUILD_ROOT:-build}/win64/bench/copy_bench.exe" --pin "$cpu" "$@"
