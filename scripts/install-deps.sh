#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and `make run` need,
# when any of them is missing. The 32-bit Wine (wine32:i386) beside wine64
# runs the 32-bit program, as users run it on 64-bit Windows; where the
# kernel runs no 32-bit code itself, qemu's user-mode emulator runs it
# (see run_32bit_code below).
set -euo pipefail
source "$(dirname "$0")/probe-32bit.sh"
packages=(cmake ninja-build googletest binutils-mingw-w64-x86-64
          g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          wine64 wine32:i386 xvfb x11-apps imagemagick xdotool zip
          libxxhash-dev)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

install_packages() {
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
    fi
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
}

# --- 32-bit code --------------------------------------------------------
# Wine's 32-bit loader is a 32-bit Linux program. Some kernels refuse such
# programs ("Exec format error"); there the i386 ELF format is registered
# with binfmt_misc for the statically linked qemu-i386 of Debian 13's
# qemu-user. Debian 12's qemu-user-static would do too, but needs some 50 s
# for every start of a 32-bit Wine program; the newer one about half a second.
QEMU_DIR=/usr/local/lib/vantorel-qemu
QEMU="$QEMU_DIR/qemu-i386"
BINFMT=/proc/sys/fs/binfmt_misc
BINFMT_NAME=vantorel-i386
# The ELF header of an i386 executable or shared object, and which bits of it count.
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# The address of the Debian archive this machine already uses (its own
# release's main component), as apt's configuration gives it.
debian_archive_uri() {
    local codename arch
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    arch=$(dpkg --print-architecture)
    apt-cache policy | awk -v suite="$codename/main" -v arch="$arch" \
        '$3 == suite && $4 == arch && $2 ~ /^https?:/ { print $2; exit }'
}

# Fetches Debian 13's qemu-user with apt through a sources list of its own in
# a private folder (nothing of Debian 13 is installed) and keeps its
# qemu-i386, a static program, in QEMU_DIR.
fetch_qemu() {
    local uri work
    uri=$(debian_archive_uri)
    if [ -z "$uri" ]; then
        $SUDO apt-get update >/dev/null
        uri=$(debian_archive_uri)
    fi
    [ -n "$uri" ] || { echo "no Debian archive in apt's configuration" >&2; return 1; }
    work=$(mktemp -d)
    # apt's download user reads and writes inside it
    chmod 755 "$work"
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/deb"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri trixie main" >"$work/sources.list"
    local apt_private=(-o Dir::Etc::sourcelist="$work/sources.list" -o Dir::Etc::sourceparts=-
                       -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
                       -o APT::Architectures="$(dpkg --print-architecture)" -o Acquire::Languages=none)
    local rc=0
    {
        echo "Fetching qemu-user of Debian 13 from $uri for its qemu-i386"
        $SUDO chown -R _apt "$work/lists/partial" "$work/deb" 2>/dev/null || true
        $SUDO apt-get "${apt_private[@]}" update -qq &&
        (cd "$work/deb" && $SUDO apt-get "${apt_private[@]}" download -qq qemu-user) &&
        $SUDO dpkg -x "$work"/deb/qemu-user_*.deb "$work/root" &&
        $SUDO install -D -m 755 "$work/root/usr/bin/qemu-i386" "$QEMU"
    } || rc=$?
    $SUDO rm -rf "$work"
    return $rc
}

# Registers QEMU for i386 ELF programs: F opens it now, so it also serves
# other mount namespaces; P keeps the program's argv[0].
register_qemu() {
    if ! mountpoint -q "$BINFMT"; then
        $SUDO mount -t binfmt_misc binfmt_misc "$BINFMT"
    fi
    if [ -e "$BINFMT/$BINFMT_NAME" ]; then
        echo -1 | $SUDO tee "$BINFMT/$BINFMT_NAME" >/dev/null
    fi
    printf ':%s:M::%s:%s:%s:FP\n' "$BINFMT_NAME" "$I386_MAGIC" "$I386_MASK" "$QEMU" | $SUDO tee "$BINFMT/register" >/dev/null
}

run_32bit_code() {
    runs_32bit_code && return 0
    echo "This kernel runs no 32-bit code: registering qemu-i386 for it"
    [ -x "$QEMU" ] || fetch_qemu || return 1
    register_qemu || return 1
    runs_32bit_code
}

install_packages
if ! run_32bit_code; then
    # The tests then name what is missing (and fail with CI=true).
    echo "WARNING: 32-bit programs do not run on this machine; the 32-bit tests cannot start" >&2
fi
