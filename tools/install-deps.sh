#!/usr/bin/env bash
# Usage: install-deps.sh
# Installs the Debian packages that building and testing need, when missing, and
# sets up the 32-bit Windows run: Wine's i386 loader (wine32:i386) started through
# qemu-user 10 from the backports suite of this machine's own Debian mirror,
# registered with binfmt_misc. A step of the 32-bit set-up that this machine does
# not allow is reported and skipped; tools/test-all.sh then skips the 32-bit stage
# and says why.
set -euo pipefail

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
as_root() { "${sudo_cmd[@]}" "$@"; }

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev python3 git clang-format
    googletest libgtest-dev libbenchmark-dev
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    wine64 wine xvfb xauth xdotool imagemagick
    osslsigncode openssl file
)
wine32_package=wine32:i386
qemu_dir=/usr/local/libexec/qemu-user-10
qemu_i386="$qemu_dir/qemu-i386"
binfmt=/proc/sys/fs/binfmt_misc

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

warn_32bit() { echo "install-deps: 32-bit Windows run not set up: $*" >&2; }

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "adding the i386 architecture (for $wine32_package)"
    as_root dpkg --add-architecture i386
    missing+=("$wine32_package")
elif ! installed "$wine32_package"; then
    missing+=("$wine32_package")
fi
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

# The address of this machine's own Debian mirror, as its apt configuration names it.
debian_mirror() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$f" ]] || continue
        awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ /\/debian\/?$/) { print $i; exit } }' "$f"
    done | head -1
    if [[ -f /etc/apt/sources.list ]]; then
        awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\/.*\/debian\/?$/) { print $i; exit } }' \
            /etc/apt/sources.list | head -1
    fi
}

qemu_is_10() { [[ -x "$qemu_i386" ]] && "$qemu_i386" --version 2>/dev/null | grep -q "version 10\."; }

# qemu-user 10 (the stable suite's 7.2 is far too slow for Wine): only its static
# qemu-i386, fetched from the backports suite through a private apt source list so
# that the machine's own sources stay as they are.
install_qemu() {
    qemu_is_10 && return 0
    local mirror codename work
    mirror="$(debian_mirror | head -1)"
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    if [[ -z "$mirror" || -z "$codename" ]]; then
        warn_32bit "no Debian mirror or release name found in the apt configuration"
        return 1
    fi
    work="$(mktemp -d)"
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
    echo "deb $mirror $codename-backports main" >"$work/sources.list"
    local opts=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
        -o APT::Architectures::=amd64 -o APT::Sandbox::User=root)
    echo "fetching qemu-user from $mirror $codename-backports"
    if ! (cd "$work" && apt-get "${opts[@]}" update -qq &&
        apt-get "${opts[@]}" download -qq "qemu-user/$codename-backports" &&
        dpkg-deb -x qemu-user_*.deb root); then
        rm -rf "$work"
        warn_32bit "could not fetch qemu-user from $codename-backports"
        return 1
    fi
    as_root install -D -m 755 "$work/root/usr/bin/qemu-i386" "$qemu_i386"
    rm -rf "$work"
    qemu_is_10 || { warn_32bit "the fetched qemu-i386 is not version 10"; return 1; }
}

# Every i386 ELF program, Wine's loader above all, runs through qemu-i386. Wine starts
# a new loader for each process, so calling qemu by hand would not be enough.
register_binfmt() {
    if [[ ! -f "$binfmt/register" ]]; then
        as_root mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || {
            warn_32bit "cannot mount binfmt_misc at $binfmt"
            return 1
        }
    fi
    local entry="$binfmt/qemu-i386"
    if [[ -f "$entry" ]] && grep -qx "interpreter $qemu_i386" "$entry" &&
        grep -qx enabled "$entry"; then
        return 0
    fi
    # An older registration (another qemu) would take the i386 programs: replace it.
    [[ -f "$entry" ]] && { echo -1 | as_root tee "$entry" >/dev/null || true; }
    local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    printf '%s' ":qemu-i386:M::$magic:$mask:$qemu_i386:P" | as_root tee "$binfmt/register" >/dev/null ||
        { warn_32bit "binfmt_misc refused the qemu-i386 registration"; return 1; }
}

if installed "$wine32_package"; then
    install_qemu && register_binfmt || true
else
    warn_32bit "$wine32_package is not installed"
fi
