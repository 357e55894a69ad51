#!/usr/bin/env bash
# Usage: unix_links_test.sh LOAD_PROBE.exe WORK_DIR
# Folder links that this Wine cannot make with CreateSymbolicLinkA, made from the
# Unix side instead (Wine lists a Unix symbolic link to a folder as a reparse
# point): a link cycle inside a folder being packed must not keep the scan going,
# a link to a folder outside must not be packed, and removing an earlier
# extraction folder must not remove what a link inside it points to.
set -euo pipefail
probe="$(realpath "$1")"
work="$(realpath -m "$2")"
# Every run bounded: a scan that follows the cycle would not end.
run() { timeout 120 /usr/lib/wine/wine64 "$probe" "$@" 2>/dev/null </dev/null; }
win() { echo "Z:${1//\//\\}"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work/src/sub" "$work/precious"
echo keep > "$work/precious/keep.txt"
echo hello > "$work/src/a.txt"
ln -s .. "$work/src/sub/up"                       # a cycle
ln -s ../../precious "$work/src/sub/outside"      # a folder elsewhere

run compress "$(win "$work/src")" "" \
    || fail "packing a folder with a link cycle did not end"
run unpack "$(win "$work/src.pbo")" "$(win "$work/out")" \
    || fail "unpacking failed"
found=$(cd "$work/out/src" && find . -type f | sort | tr '\n' ' ')
[ "$found" = "./a.txt " ] || fail "packed more than the real file: $found"

# An earlier extraction folder holding a link to the precious folder.
ln -s ../../precious "$work/out/src/linked"
run unpack "$(win "$work/src.pbo")" "$(win "$work/out")" \
    || fail "unpacking over the earlier folder failed"
[ -f "$work/precious/keep.txt" ] || fail "removing the earlier extraction folder went through a link"
[ ! -e "$work/out/src/linked" ] || echo "note: the link itself was left in the extraction folder"
echo "link cycle scanned to its end, outside folder not packed, linked folder kept"
