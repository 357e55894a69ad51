#!/usr/bin/env bash
# Usage: tools/load-test.sh [WORK_DIR]
# The load runs, not part of the test command: an archive of 100,000 entries and
# one of a single 1 GiB entry, each unpacked and packed again natively with pbo
# and under Wine through kvr_ex.dll, checked, with the time and peak memory of
# every run printed. Needs about 8 GB of disk in WORK_DIR (default build/load-test).
# Builds from NATIVE_BUILD (default build/native) and WIN_BUILD (default build/win64);
# ENTRIES and MEBIBYTES shrink the archives for a quick try.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(realpath -m "${1:-$root/build/load-test}")"
native="$(realpath -m "${NATIVE_BUILD:-$root/build/native}")"
win="$(realpath -m "${WIN_BUILD:-$root/build/win64}")"
entries="${ENTRIES:-100000}"
mebibytes="${MEBIBYTES:-1024}"

cmake --build "$native" --target pbo reliability_load_archives -j2 >/dev/null
cmake --build "$win" --target reliability_load_probe -j2 >/dev/null
pbo="$native/pbo/pbo"
maker="$native/tests/reliability/reliability_load_archives"
probe="$win/tests/reliability/win/reliability_load_probe.exe"

rm -rf "$work" && mkdir -p "$work"
cd "$work"
echo "making many.pbo ($entries entries) and big.pbo (one stored entry of $mebibytes MiB)"
"$maker" many many.pbo "$entries"
"$maker" big big.pbo "$mebibytes"

# Runs a command under /usr/bin/time -v and prints one line: label, wall time, peak RSS.
measure() {
    local label="$1"; shift
    /usr/bin/time -v -o time.txt "$@" >/dev/null
    local wall rss
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt)
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
    printf '%-34s %10s  peak RSS %6d MiB\n' "$label" "$wall" $((rss / 1024))
}

count_files() { find "$1" -type f | wc -l; }

fail() { echo "FAILED: $*" >&2; exit 1; }

echo "--- native, pbo"
measure "pbo unpack many.pbo" "$pbo" --quiet unpack many.pbo native/many
[ "$(count_files native/many)" -eq "$entries" ] || fail "many: not $entries files"
measure "pbo pack many" "$pbo" --quiet pack native/many native-many.pbo
"$pbo" --quiet verify native-many.pbo || fail "native-many.pbo does not verify"
measure "pbo unpack big.pbo" "$pbo" --quiet unpack big.pbo native/big
want=$(tail -c $((mebibytes << 20)) big.pbo | sha256sum | cut -d' ' -f1)
[ "$(sha256sum < native/big/big.bin | cut -d' ' -f1)" = "$want" ] || fail "big.bin differs"
measure "pbo pack big" "$pbo" --quiet pack native/big native-big.pbo
"$pbo" --quiet verify native-big.pbo || fail "native-big.pbo does not verify"

echo "--- Wine, kvr_ex.dll (peak working set from GetProcessMemoryInfo)"
export WINEPREFIX="${WINEPREFIX:-$root/build/win64/wineprefix}"
wine_run() { "$root/tools/wine-run.sh" "$probe" "$@" > probe.txt 2>/dev/null </dev/null; cat probe.txt; }
win_path() { echo "Z:${1//\//\\}"; }
mkdir -p wine
"$root/tools/wine-prefix.sh" start >/dev/null 2>&1 || true
wine_run unpack "$(win_path "$work/many.pbo")" "$(win_path "$work/wine")"
[ "$(count_files wine/many)" -eq "$entries" ] || fail "wine many: not $entries files"
wine_run compress "$(win_path "$work/wine/many")" ""
"$pbo" --quiet verify wine/many.pbo || fail "wine many.pbo does not verify"
wine_run unpack "$(win_path "$work/big.pbo")" "$(win_path "$work/wine")"
[ "$(sha256sum < wine/big/big.bin | cut -d' ' -f1)" = "$want" ] || fail "wine big.bin differs"
wine_run compress "$(win_path "$work/wine/big")" ""
"$pbo" --quiet verify wine/big.pbo || fail "wine big.pbo does not verify"
"$root/tools/wine-prefix.sh" stop >/dev/null 2>&1 || true
echo "all load runs passed"
