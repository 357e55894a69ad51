#!/usr/bin/env bash
# Usage: tools/load-test.sh [WORK_DIR]
# The load runs, not part of the test command (they take minutes; the 32-bit ones
# run under an emulator). PARTS (default "native win64 win32") picks among:
#   native  pbo: an archive of 100,000 entries and one of a single 1 GiB entry,
#           unpacked, packed again and verified; verify and unpack of the 1 GiB entry;
#   win64   the x86-64 library under Wine (WIN_BUILD, default build/win64): the same
#           two archives unpacked and compressed again;
#   win32   the 32-bit release under 32-bit Wine (WIN32_BUILD, default build/win32):
#           a 1.1 GiB archive holding one 1 GiB entry unpacked; that folder packed
#           plain, byte for byte as `pbo pack --plain` packs it; a folder holding a
#           1 GiB text file compressed, verified, and unpacked again. The probe that
#           hosts the library is not large-address-aware (2 GB of address space).
# Every run must succeed (result 1, exit 0) and is checked; each prints its wall
# time, its peak resident memory and its peak private memory, both sampled from
# /proc every 0.2 s (file pages mapped in count in the first only, so the second is
# what the process itself holds). Needs about 12 GB of disk in WORK_DIR (default
# build/load-test). NATIVE_BUILD defaults to build/native; ENTRIES and MEBIBYTES
# shrink the archives for a quick try.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(realpath -m "${1:-$root/build/load-test}")"
native="$(realpath -m "${NATIVE_BUILD:-$root/build/native}")"
win64="$(realpath -m "${WIN_BUILD:-$root/build/win64}")"
win32="$(realpath -m "${WIN32_BUILD:-$root/build/win32}")"
entries="${ENTRIES:-100000}"
mebibytes="${MEBIBYTES:-1024}"
parts=" ${PARTS:-native win64 win32} "
part() { [[ "$parts" == *" $1 "* ]]; }

cmake --build "$native" --target pbo reliability_load_archives -j2 >/dev/null
pbo="$native/pbo/pbo"
maker="$native/tests/reliability/reliability_load_archives"

rm -rf "$work" && mkdir -p "$work"
cd "$work"
# The library's time stamps go through the zone; pbo's are UTC.
export TZ=UTC

# The process and every process below it.
family() {
    local pid="$1" child
    echo "$pid"
    for child in $(pgrep -P "$pid" 2>/dev/null || true); do family "$child"; done
}

# measure LABEL COMMAND...: runs the command with its output in run.txt, prints one
# line (label, wall time, peak resident and peak private memory) and fails the
# script when the command fails.
measure() {
    local label="$1"; shift
    local started peak_rss=0 peak_anon=0 pid rc=0 p rss anon
    started=$(date +%s.%N)
    "$@" >run.txt 2>&1 </dev/null &
    pid=$!
    while [[ -d /proc/$pid ]] && ! grep -q '^State:.*Z' /proc/$pid/status 2>/dev/null; do
        # Wine hands a Windows program's process over to init, out of the launcher's
        # family: the probe is also looked for by name.
        for p in $(family "$pid") $(pgrep -f 'reliability_load_probe[.]exe' || true); do
            rss=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' /proc/$p/status 2>/dev/null || true)
            anon=$(sed -n 's/^RssAnon:[[:space:]]*\([0-9]*\) kB/\1/p' /proc/$p/status 2>/dev/null || true)
            ((${rss:-0} > peak_rss)) && peak_rss=$rss
            ((${anon:-0} > peak_anon)) && peak_anon=$anon
        done
        sleep 0.2
    done
    wait "$pid" || rc=$?
    local seconds
    seconds=$(echo "$(date +%s.%N) - $started" | bc)
    printf '%-46s %8.1f s  peak RSS %5d MiB  peak private %5d MiB\n' "$label" "$seconds" \
        $((peak_rss / 1024)) $((peak_anon / 1024))
    ((rc == 0)) || { cat run.txt >&2; fail "$label: exit $rc"; }
}

count_files() { find "$1" -type f | wc -l; }
fail() { echo "FAILED: $*" >&2; exit 1; }
sha() { sha256sum <"$1" | cut -d' ' -f1; }
win_path() { echo "Z:${1//\//\\}"; }

# A Windows build's probe, run in that build's prefix.
wine_probe() {
    local build="$1"; shift
    WINEPREFIX="$build/wineprefix" "$root/tools/wine-run.sh" \
        "$build/tests/reliability/win/reliability_load_probe.exe" "$@"
}
wine_start() {
    cmake --build "$1" --target reliability_load_probe -j2 >/dev/null
    WINEPREFIX="$1/wineprefix" "$root/tools/wine-prefix.sh" start >/dev/null 2>&1 || true
}
wine_stop() { WINEPREFIX="$1/wineprefix" "$root/tools/wine-prefix.sh" stop >/dev/null 2>&1 || true; }

if part native || part win64; then
    echo "making many.pbo ($entries entries) and big.pbo (one stored entry of $mebibytes MiB)"
    "$maker" many many.pbo "$entries"
    "$maker" big big.pbo "$mebibytes"
    big_sha=$(tail -c $((mebibytes << 20)) big.pbo | sha256sum | cut -d' ' -f1)
fi

if part native; then
    echo "--- native, pbo"
    measure "pbo unpack many.pbo" "$pbo" --quiet unpack many.pbo native/many
    [ "$(count_files native/many)" -eq "$entries" ] || fail "many: not $entries files"
    measure "pbo pack many" "$pbo" --quiet pack native/many native-many.pbo
    "$pbo" --quiet verify native-many.pbo || fail "native-many.pbo does not verify"
    measure "pbo unpack big.pbo" "$pbo" --quiet unpack big.pbo native/big
    [ "$(sha native/big/big.bin)" = "$big_sha" ] || fail "big.bin differs"
    measure "pbo pack big (compressed)" "$pbo" --quiet pack native/big native-big.pbo
    measure "pbo verify: one compressed 1 GiB entry" "$pbo" --quiet verify native-big.pbo
    rm -rf native/big
    measure "pbo unpack: one compressed 1 GiB entry" "$pbo" --quiet unpack native-big.pbo native/big
    [ "$(sha native/big/big.bin)" = "$big_sha" ] || fail "big.bin differs after the round trip"
    rm -rf native
fi

if part win64; then
    echo "--- Wine, the x86-64 kvr_ex.dll"
    wine_start "$win64"
    mkdir -p wine64
    measure "unpack many.pbo" wine_probe "$win64" unpack "$(win_path "$work/many.pbo")" \
        "$(win_path "$work/wine64")"
    [ "$(count_files wine64/many)" -eq "$entries" ] || fail "wine many: not $entries files"
    measure "compress many" wine_probe "$win64" compress "$(win_path "$work/wine64/many")" ""
    "$pbo" --quiet verify wine64/many.pbo || fail "wine many.pbo does not verify"
    measure "unpack big.pbo" wine_probe "$win64" unpack "$(win_path "$work/big.pbo")" \
        "$(win_path "$work/wine64")"
    [ "$(sha wine64/big/big.bin)" = "$big_sha" ] || fail "wine big.bin differs"
    measure "compress big" wine_probe "$win64" compress "$(win_path "$work/wine64/big")" ""
    "$pbo" --quiet verify wine64/big.pbo || fail "wine big.pbo does not verify"
    wine_stop "$win64"
    rm -rf wine64
fi
rm -f many.pbo big.pbo

if part win32; then
    echo "--- 32-bit Wine, the 32-bit kvr_ex.dll (the release)"
    echo "making large.pbo (a $mebibytes MiB entry and a tenth more) and text/big.txt"
    "$maker" large large.pbo "$mebibytes"
    mkdir -p text out32
    "$maker" text text/big.txt "$mebibytes"
    wine_start "$win32"
    # The library must manage in the address space most 32-bit programs have.
    probe_header="$(objdump -p "$win32/tests/reliability/win/reliability_load_probe.exe")"
    [[ "$probe_header" == *Characteristics* ]] || fail "cannot read the 32-bit probe's header"
    [[ "$probe_header" != *"large address aware"* ]] || fail "the 32-bit probe is large-address-aware"
    measure "unpack large.pbo ($(($(stat -c %s large.pbo) >> 20)) MiB)" wine_probe "$win32" \
        unpack "$(win_path "$work/large.pbo")" "$(win_path "$work/out32")"
    "$pbo" --quiet unpack large.pbo pbo-large
    diff -r pbo-large out32/large >/dev/null || fail "the 32-bit library unpacked large.pbo differently"
    rm -rf pbo-large
    measure "plain pack of that folder" wine_probe "$win32" pack "$(win_path "$work/out32/large")" ""
    "$pbo" --quiet pack --plain --no-backup out32/large pbo-large.pbo
    cmp -s out32/large.pbo pbo-large.pbo || fail "the plain pack differs from pbo pack --plain"
    rm -f pbo-large.pbo out32/large.pbo large.pbo
    rm -rf out32/large
    measure "compress of a folder with a 1 GiB text file" wine_probe "$win32" compress \
        "$(win_path "$work/text")" ""
    "$pbo" --quiet verify text.pbo || fail "text.pbo does not verify"
    measure "unpack of that compressed 1 GiB entry" wine_probe "$win32" unpack \
        "$(win_path "$work/text.pbo")" "$(win_path "$work/out32")"
    cmp -s text/big.txt out32/text/big.txt || fail "the 1 GiB entry came back different"
    wine_stop "$win32"
fi
echo "all load runs passed"
