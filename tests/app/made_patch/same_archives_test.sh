#!/usr/bin/env bash
# Usage: same_archives_test.sh BUILD_PATCHER_EXE PATCHER_EXE AUTHOR_PATCHER_EXE DRIVER_EXE
#                              MANIFEST PAYLOADS NO_COMPRESS_DLL WORK_DIR [NATIVE_BUILDER]
# One author's patch two ways, under Wine: AUTHOR_PATCHER_EXE built by CMake from
# MANIFEST and PAYLOADS, and the patcher that `pbo patch build`'s code
# (BUILD_PATCHER_EXE, patch/patch_build.h) makes of the same files from the released
# PATCHER_EXE. The second build gives the same file; the driver runs each patcher
# over the same fresh add-on, and the archives they leave are byte for byte the same.
# NATIVE_BUILDER, the same code built for Linux, builds the same patcher byte for
# byte (checked when it is there).
set -euo pipefail
builder="$(realpath "$1")"
patcher="$(realpath "$2")"
author="$(realpath "$3")"
driver="$(realpath "$4")"
manifest="$(realpath "$5")"
payloads="$(realpath "$6")"
no_compress="$(realpath "$7")"
work="$(realpath -m "$8")"
native="${9:-}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
winpath() { local p="$1"; echo "Z:${p//\//\\}"; }
fail() {
    echo "FAILED: $*" >&2
    cat "$work"/*.txt >&2 2>/dev/null || true
    exit 1
}

rm -rf "$work" && mkdir -p "$work" && cd "$work"
for name in built again; do
    "$root/tools/wine-run.sh" "$builder" "$(winpath "$manifest")" "$(winpath "$payloads")" \
        "$(winpath "$patcher")" "$(winpath "$work/$name.exe")" </dev/null >build.txt 2>&1 ||
        fail "the patcher's build ($name)"
done
cmp -s built.exe again.exe || fail "two builds of one patch differ"
if [ -x "$native" ]; then
    "$native" "$manifest" "$payloads" "$patcher" native.exe >build.txt 2>&1 || fail "the native build"
    cmp -s built.exe native.exe || fail "the Linux and the Windows code built different patchers"
    echo "the Linux and the Windows code build the same patcher"
fi
for way in cmake built; do
    program="$author"
    [ $way = built ] && program="$work/built.exe"
    "$root/tools/wine-run.sh" "$driver" author_patch --patcher "$(winpath "$program")" \
        --manifest "$(winpath "$manifest")" --payloads "$(winpath "$payloads")" \
        --no-compress-dll "$(winpath "$no_compress")" --output "$(winpath "$work/$way")" \
        --limit-seconds 600 </dev/null >"run-$way.txt" 2>&1 || fail "the run of the $way patcher"
done
count=0
for archive in cmake/author_patch/AddOn/*.pbo; do
    name="$(basename "$archive")"
    cmp -s "$archive" "built/author_patch/AddOn/$name" ||
        fail "$name differs between the CMake-built patcher's run and the other's"
    count=$((count + 1))
done
[ $count = 5 ] || fail "expected the five archives, found $count"
echo "the CMake-built patcher and the one built from the release leave the same archives"
