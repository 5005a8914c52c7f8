#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine (and Xvfb when
# there is no display). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
source scripts/wine-session.sh
trap wine_session_stop EXIT
wine_session_start
root=${VANTOREL_BUILD_ROOT:-build}
[[ $root = /* ]] || root=$PWD/$root
mkdir -p "$root/artifacts"
export VANTOREL_ARTIFACTS="$root/artifacts"
cd "$root/win64"
ctest --output-on-failure "$@"
