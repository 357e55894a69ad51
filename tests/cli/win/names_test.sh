#!/usr/bin/env bash
# Usage: names_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# Names beyond ASCII (UTF-8 through the manifest and the tool's own conversions),
# times before 1970, letter-case clashes on unpack, "*.pbo" expanded by the tool,
# and a ZIP file called so. With a native build given (NATIVE_PBO; skipped, with a
# note, when missing), a round trip across the two builds must keep every name,
# byte and time.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p src/sub/deeper
printf 'caf' >'src/café.txt'
printf 'x' >'src/sub/Ünïcode名.txt'
: >src/sub/empty.bin
head -c 200000 /dev/urandom >src/sub/deeper/noise.bin
seq 1 20000 >src/numbers.txt
find src -type f -exec touch -d '2005-07-07 12:00:00 UTC' {} +
# A time before 1970 is a negative stamp, kept by both builds alike.
printf 'old' >src/old.txt && touch -d '1960-03-04 05:06:07 UTC' src/old.txt

# Names beyond ASCII, both ways through the Windows build.
win pack src win.pbo || fail "pack"
win list --porcelain win.pbo || fail "list"
grep -q $'^café.txt\t' out.txt || fail "list does not show café.txt"
grep -q $'^sub\\\\Ünïcode名.txt\t' out.txt || fail "list does not show sub\\Ünïcode名.txt"
grep -q $'^old.txt\tcompressed\t3\t.*\t1960-03-04 05:06:07' out.txt || fail "a time before 1970 was not kept"
win unpack win.pbo back || fail "unpack"
[ "$(listing src)" = "$(listing back)" ] || fail "the Windows round trip changed names, bytes or times"

if [ -x "$native" ]; then
    "$native" --quiet pack src lin.pbo
    cmp -s lin.pbo win.pbo || fail "the two builds packed different archives"
    win unpack lin.pbo from-linux || fail "unpack of the Linux archive"
    [ "$(listing src)" = "$(listing from-linux)" ] || fail "Linux pack, Windows unpack changed the tree"
    "$native" --quiet unpack win.pbo from-windows
    [ "$(listing src)" = "$(listing from-windows)" ] || fail "Windows pack, Linux unpack changed the tree"
    echo "round trip across the builds: names, bytes and times kept"

    # A name that is not UTF-8 (an older archive's code page) is refused, never
    # written under a changed name; Linux keeps its bytes.
    mkdir -p legacy && printf 'old' >"legacy/caf"$'\xe9'".txt" && printf 'ok' >legacy/plain.txt
    "$native" --quiet pack legacy legacy.pbo
        run unpack legacy.pbo legacy-out
    [ $code -eq 1 ] || fail "unpack of a name that is not UTF-8 exited $code, not 1"
    grep -q 'is not UTF-8' err.txt || fail "the name that is not UTF-8 was not named"
    [ "$(ls legacy-out)" = plain.txt ] || fail "the name that is not UTF-8 was written as $(ls legacy-out)"
    "$native" --quiet unpack legacy.pbo legacy-linux
    [ -f "legacy-linux/caf"$'\xe9'".txt" ] || fail "Linux did not keep the name's bytes"

    # A file and a folder whose names differ only in letter case are one name
    # here: named before anything is written (exit 2); with --force the later wins.
    mkdir -p ffclash/scripts && printf 'file' >ffclash/Scripts && printf 'a' >ffclash/scripts/a.sqf
    "$native" --quiet pack ffclash ffclash.pbo
        run unpack ffclash.pbo ffclash-out
    [ $code -eq 2 ] || fail "unpack of a file and a folder of one name exited $code, not 2"
    grep -q 'is a file where' err.txt || fail "the file where a folder must go was not named"
    [ -z "$(ls -A ffclash-out 2>/dev/null)" ] || fail "unpack wrote $(ls -A ffclash-out)"
    win unpack --force ffclash.pbo ffclash-force || fail "unpack --force of a file and a folder"
    [ "$(find ffclash-force -type f | wc -l)" -eq 1 ] || fail "--force did not keep exactly the later"
else
    echo "note: no native build given (PBO_NATIVE_TOOL${native:+: $native}); the cross-build round trip was not run"
fi

# "*.pbo" reaches the tool as it stands; it expands it itself.
win verify '*.pbo' || fail "verify *.pbo"
grep -q 'win.pbo: 6 entries' out.txt || fail "*.pbo was not expanded"

# A ZIP file is not an archive, said in one message.
printf 'PK\003\004\024\000\000\000\000\000abcdefghijklmnopqrstuvwxyz' >x.zip
run list x.zip
[ $code -eq 1 ] || fail "list of a ZIP file exited $code, not 1"
grep -q 'x.zip: not an archive (a ZIP file)' err.txt || fail "the ZIP file was not called so"

# Two entries that differ only in letter case: named, exit 1, never one dropped
# silently; with --force the later wins.
mkdir -p clash && printf 'upper' >clash/Index.html && printf 'lower' >clash/index.html
win pack clash clash.pbo || fail "pack of a clashing pair"
grep -q 'differ only in letter case' err.txt || fail "pack did not warn of the clash"
run unpack clash.pbo clash-out
[ $code -eq 1 ] || fail "unpack of a clashing pair exited $code, not 1"
grep -q 'skipped entry index.html' err.txt || fail "the clash was not named"
[ "$(cat clash-out/*)" = upper ] || fail "the first of the pair was not kept"
win unpack --force clash.pbo clash-force || fail "unpack --force of a clashing pair"
[ "$(cat clash-force/*)" = lower ] || fail "with --force the later entry did not win"
echo "Windows build: names as expected"
