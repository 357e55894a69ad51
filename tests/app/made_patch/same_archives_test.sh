#!/usr/bin/env bash
# Usage: same_archives_test.sh PBO_EXE PATCHER_EXE AUTHOR_PATCHER_EXE DRIVER_EXE
#                              MANIFEST PAYLOADS NO_COMPRESS_DLL WORK_DIR
# One author's patch two ways, under Wine: AUTHOR_PATCHER_EXE built by CMake from
# MANIFEST and PAYLOADS, and a patcher `pbo patch build` makes of the same files
# from the released PATCHER_EXE. The driver runs each over the same fresh add-on;
# the archives they leave are byte for byte the same.
set -euo pipefail
exe="$(realpath "$1")"
patcher="$(realpath "$2")"
author="$(realpath "$3")"
driver="$(realpath "$4")"
manifest="$(realpath "$5")"
payloads="$(realpath "$6")"
no_compress="$(realpath "$7")"
work="$(realpath -m "$8")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
winpath() { local p="$1"; echo "Z:${p//\//\\}"; }
fail() {
    echo "FAILED: $*" >&2
    cat "$work"/*.txt >&2 2>/dev/null || true
    exit 1
}

rm -rf "$work" && mkdir -p "$work" && cd "$work"
"$root/tools/wine-run.sh" "$exe" patch build "$(winpath "$manifest")" "$(winpath "$payloads")" \
    "$(winpath "$patcher")" "$(winpath "$work/built.exe")" </dev/null >build.txt 2>&1 ||
    fail "pbo patch build"
for way in cmake pbo; do
    program="$author"
    [ $way = pbo ] && program="$work/built.exe"
    "$root/tools/wine-run.sh" "$driver" author_patch --patcher "$(winpath "$program")" \
        --manifest "$(winpath "$manifest")" --payloads "$(winpath "$payloads")" \
        --no-compress-dll "$(winpath "$no_compress")" --output "$(winpath "$work/$way")" \
        --limit-seconds 600 </dev/null >"run-$way.txt" 2>&1 || fail "the run of the $way patcher"
done
count=0
for archive in cmake/author_patch/AddOn/*.pbo; do
    name="$(basename "$archive")"
    cmp -s "$archive" "pbo/author_patch/AddOn/$name" ||
        fail "$name differs between the CMake-built and the pbo-built patcher"
    count=$((count + 1))
done
[ $count = 5 ] || fail "expected the five archives, found $count"
echo "the CMake-built and the pbo-built patchers leave the same archives"
