#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and `make run` need,
# when any of them is missing. The 32-bit Wine (wine32:i386) beside wine64
# runs the 32-bit program, as users run it on 64-bit Windows.
set -euo pipefail
packages=(cmake ninja-build googletest binutils-mingw-w64-x86-64
          g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          wine64 wine32:i386 xvfb x11-apps imagemagick xdotool zip)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
