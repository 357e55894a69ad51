#!/usr/bin/env bash
# Usage: reproducible_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# Reproducible archives from the Windows build: two checkouts of one tree (other
# file times, files written in another order) pack byte for byte alike with
# SOURCE_DATE_EPOCH or --mtime, and alike with the Linux build's (NATIVE_PBO;
# skipped, with a note, when missing); a malformed SOURCE_DATE_EPOCH is refused.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

checkout() {
    local dir="$1" files
    mkdir -p "$dir/scripts" "$dir/b"
    files=(config.cpp scripts/init.sqf b/z.txt B.txt)
    [ "$2" = reversed ] && files=(B.txt b/z.txt scripts/init.sqf config.cpp)
    for f in "${files[@]}"; do
        printf 'contents of %s\n' "$f" >"$dir/$f"
        touch -d "$3" "$dir/$f"
    done
}
checkout one forward '2024-01-01 10:00:00 UTC'
checkout two reversed '2025-06-01 10:00:00 UTC'

SOURCE_DATE_EPOCH=1600000000 win pack --quiet one one.pbo || fail "pack of one"
SOURCE_DATE_EPOCH=1600000000 win pack --quiet two two.pbo || fail "pack of two"
cmp -s one.pbo two.pbo || fail "two checkouts packed different archives with SOURCE_DATE_EPOCH"
win list --porcelain one.pbo || fail "list"
tr -d '\r' <out.txt >listed.txt
[ "$(cut -f5 listed.txt | sort -u)" = '2020-09-13 12:26:40' ] || fail "times not held: $(cut -f5 listed.txt)"
[ "$(cut -f1 listed.txt | tr '\n' ' ')" = 'B.txt b\z.txt config.cpp scripts\init.sqf ' ] ||
    fail "entries not in byte order: $(cut -f1 listed.txt)"
win pack --quiet --mtime 2020-09-13T12:26:40 two mtime.pbo || fail "pack with --mtime"
cmp -s one.pbo mtime.pbo || fail "--mtime and SOURCE_DATE_EPOCH of one time packed different archives"

SOURCE_DATE_EPOCH=soon run pack one bad.pbo
[ "$code" -eq 2 ] || fail "a malformed SOURCE_DATE_EPOCH exited $code, not 2"
grep -q 'SOURCE_DATE_EPOCH=soon is not a time' err.txt || fail "the malformed SOURCE_DATE_EPOCH was not named"
[ ! -e bad.pbo ] || fail "an archive was written with a malformed SOURCE_DATE_EPOCH"

if [ -x "$native" ]; then
    SOURCE_DATE_EPOCH=1600000000 "$native" --quiet pack two linux.pbo
    cmp -s one.pbo linux.pbo || fail "the Linux and the Windows build packed different archives"
    echo "reproducible across checkouts and across the two builds"
else
    echo "NOTE: no native pbo given; the comparison across the builds is skipped"
fi
