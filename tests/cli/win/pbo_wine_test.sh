#!/usr/bin/env bash
# Usage: pbo_wine_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# The Windows build of pbo under Wine, for what only it does: names beyond ASCII
# (UTF-8 through its manifest and its own conversions), times before 1970,
# letter-case clashes on unpack, read-only archives and backups, add and rm
# replacing the archive they read (and naming what they remove), NUL written as a
# stream, the archive being read never written over by unpack nor packed again
# through a link, links in the target folder, "*.pbo" expanded by the tool, large
# entries written in chunks, and Ctrl-C.
# With a native build given (NATIVE_PBO; skipped, with a note, when missing), a round
# trip across the two builds must keep every name, byte and time.
set -euo pipefail
exe="$(realpath "$1")"
work="$(realpath -m "$2")"
native="${3:-}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
# Output to files, never a pipe: Wine's services would keep a pipe open.
# The last command's exit code is kept for fail(): a Wine process that dies leaves
# nothing in its files, and then the code is all there is to go on.
last_code=0
win() {
    last_code=0
    "$root/tools/wine-run.sh" "$exe" "$@" </dev/null >out.txt 2>err.txt || last_code=$?
    return "$last_code"
}
fail() {
    echo "FAILED: $* (the last command exited $last_code)" >&2
    cat out.txt err.txt >&2 2>/dev/null || true
    exit 1
}
# Every file under a folder with its size, time and contents' digest.
listing() { (cd "$1" && find . -type f -printf '%P %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }

rm -rf "$work" && mkdir -p "$work" && cd "$work"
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
    set +e
    win unpack legacy.pbo legacy-out
    code=$?
    set -e
    [ $code -eq 1 ] || fail "unpack of a name that is not UTF-8 exited $code, not 1"
    grep -q 'is not UTF-8' err.txt || fail "the name that is not UTF-8 was not named"
    [ "$(ls legacy-out)" = plain.txt ] || fail "the name that is not UTF-8 was written as $(ls legacy-out)"
    "$native" --quiet unpack legacy.pbo legacy-linux
    [ -f "legacy-linux/caf"$'\xe9'".txt" ] || fail "Linux did not keep the name's bytes"

    # A file and a folder whose names differ only in letter case are one name
    # here: named before anything is written (exit 2); with --force the later wins.
    mkdir -p ffclash/scripts && printf 'file' >ffclash/Scripts && printf 'a' >ffclash/scripts/a.sqf
    "$native" --quiet pack ffclash ffclash.pbo
    set +e
    win unpack ffclash.pbo ffclash-out
    code=$?
    set -e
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
set +e
win list x.zip
code=$?
set -e
[ $code -eq 1 ] || fail "list of a ZIP file exited $code, not 1"
grep -q 'x.zip: not an archive (a ZIP file)' err.txt || fail "the ZIP file was not called so"

# Two entries that differ only in letter case: named, exit 1, never one dropped
# silently; with --force the later wins.
mkdir -p clash && printf 'upper' >clash/Index.html && printf 'lower' >clash/index.html
win pack clash clash.pbo || fail "pack of a clashing pair"
grep -q 'differ only in letter case' err.txt || fail "pack did not warn of the clash"
set +e
win unpack clash.pbo clash-out
code=$?
set -e
[ $code -eq 1 ] || fail "unpack of a clashing pair exited $code, not 1"
grep -q 'skipped entry index.html' err.txt || fail "the clash was not named"
[ "$(cat clash-out/*)" = upper ] || fail "the first of the pair was not kept"
win unpack --force clash.pbo clash-force || fail "unpack --force of a clashing pair"
[ "$(cat clash-force/*)" = lower ] || fail "with --force the later entry did not win"

# A read-only archive is replaced, and its read-only backup after it, as on Linux.
mkdir -p ro && printf 'one' >ro/a.txt
win pack ro ro.pbo || fail "first pack"
chmod a-w ro.pbo
win pack ro ro.pbo || fail "pack over a read-only archive"
win pack ro ro.pbo || fail "pack over a read-only backup"
win pack --no-backup ro ro.pbo || fail "pack --no-backup over a read-only archive"

# add and rm replace the archive they read (Windows renames no file still mapped),
# a read-only one too, and match a full pack of the edited tree byte for byte.
mkdir -p edit/scripts && printf 'one' >edit/a.txt && seq 1 3000 >edit/scripts/init.sqs
win pack edit edit.pbo || fail "pack for the edit"
chmod a-w edit.pbo
seq 1 4000 >edit/scripts/init.sqs && printf 'new' >'edit/scripts/café.sqf' && printf 'b' >edit/b.txt
win add --base edit edit.pbo edit/scripts 'edit/b.txt' || fail "add"
rm edit/a.txt
win rm edit.pbo 'A.TXT' || fail "rm"
win pack --no-backup edit full.pbo || fail "full pack of the edited tree"
cmp -s edit.pbo full.pbo || fail "add and rm did not give the archive a full pack gives"
[ -f edit.pbo.bak ] && ! ls | grep -q '\.tmp$' || fail "add and rm left no backup, or a temporary file"
set +e
win rm edit.pbo 'nothing\*'
code=$?
set -e
[ $code -eq 2 ] && grep -q 'no entry matches' err.txt || fail "rm of a pattern matching nothing exited $code"
cmp -s edit.pbo full.pbo || fail "a refused rm changed the archive"
win rm --dry-run edit.pbo 'B.TXT' || fail "rm --dry-run"
grep -q '^b.txt' out.txt && grep -q 'nothing written' out.txt || fail "rm --dry-run did not list b.txt"
cmp -s edit.pbo full.pbo || fail "rm --dry-run changed the archive"
win rm edit.pbo 'B.TXT' || fail "rm of b.txt"
grep -q 'edit.pbo: removed b.txt' err.txt || fail "rm did not name the entry it removed"

# NUL is a device, written to as a stream: nothing renamed, no NUL.bak.
win pack edit NUL || fail "pack into NUL"
! ls | grep -qi '^nul' || fail "pack into NUL left $(ls | grep -i '^nul')"

# The archive being read is never written over, by a name in another letter case
# too (files compared by volume and file id).
mkdir -p self/src self/mod && printf 'not the archive' >self/src/x.pbo && printf 'a' >self/src/a.txt
win pack self/src self/mod/x.pbo || fail "pack of an archive holding x.pbo"
cp self/mod/x.pbo self/x.pbo.orig
set +e
win unpack --force 'self/mod/X.PBO' self/mod
code=$?
set -e
[ $code -eq 2 ] && grep -q 'is the archive being unpacked' err.txt ||
    fail "unpack over its own input exited $code"
cmp -s self/mod/x.pbo self/x.pbo.orig || fail "unpack wrote over the archive it read"

# The archive named through a link into the folder packed (a folder to Windows)
# is never packed again, nor its backup.
mkdir -p selfpack/m && printf 'a' >selfpack/m/a.txt && ln -s m selfpack/link
win pack selfpack/m 'selfpack\link\self.pbo' || fail "first pack through the link"
win pack selfpack/m 'selfpack\link\self.pbo' || fail "second pack through the link"
win list --porcelain selfpack/m/self.pbo || fail "list of the archive packed through the link"
! grep -q 'self.pbo' out.txt || fail "pack through a link packed its own output: $(cat out.txt)"


mkdir -p links outside && printf 'precious' >outside/keep.txt
ln -s ../outside links/sub
set +e
win unpack --force win.pbo links
code=$?
set -e
[ $code -eq 2 ] || fail "unpack through a linked folder exited $code, not 2"
grep -q 'not followed' err.txt || fail "the linked folder was not named"
[ "$(ls outside)" = keep.txt ] && [ "$(cat outside/keep.txt)" = precious ] ||
    fail "a file was written through the link"

# An entry above 16 MiB is written a chunk at a time under a hidden name: whole,
# with its time, when sound; never under its own name when its checksum fails, and
# kept as NAME.damaged with --keep-damaged. An unpack of the entry after it steps
# over its block.
mkdir -p large/src large/alone && seq 1 4000000 >large/src/lines.txt && printf 'after' >large/src/z.txt
touch -d '2005-07-07 12:00:00 UTC' large/src/*
cp -p large/src/lines.txt large/alone/
win pack large/src large/l.pbo || fail "pack of a large entry"
win unpack large/l.pbo large/out || fail "unpack of a large entry"
[ "$(listing large/src)" = "$(listing large/out)" ] || fail "a large entry did not come out as packed"
win unpack large/l.pbo large/one z.txt || fail "unpack of the entry after a large one"
[ "$(ls -A large/one)" = z.txt ] && [ "$(cat large/one/z.txt)" = after ] ||
    fail "the entry after a large one did not come out alone"
win pack large/alone large/bad.pbo || fail "pack of a large entry alone"
python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); d[-1] ^= 1; open(sys.argv[1], "wb").write(d)' large/bad.pbo
set +e
win unpack large/bad.pbo large/bad
code=$?
set -e
[ $code -eq 1 ] || fail "unpack of a damaged large entry exited $code, not 1"
[ -z "$(ls -A large/bad)" ] || fail "a damaged large entry left $(ls -A large/bad | tr '\n' ' ')"
set +e
win unpack --keep-damaged large/bad.pbo large/kept
code=$?
set -e
[ $code -eq 1 ] || fail "unpack --keep-damaged of a damaged large entry exited $code, not 1"
[ "$(ls -A large/kept)" = lines.txt.damaged ] && cmp -s large/kept/lines.txt.damaged large/src/lines.txt ||
    fail "a damaged large entry was not kept as lines.txt.damaged"

# Ctrl-C (Wine turns SIGINT into the console's Ctrl-C event) mid-pack: exit 130,
# the temporary archive removed, the previous archive kept.
mkdir -p big/src big/out && head -c 48000000 /dev/urandom >big/src/r.bin
printf 'previous' >big/out/o.pbo
"$root/tools/wine-run.sh" "$exe" pack big/src big/out/o.pbo </dev/null >out.txt 2>err.txt &
pid=$!
for _ in $(seq 1 1000); do
    ls big/out | grep -q '\.tmp$' && break
    sleep 0.02
done
sleep 0.2
kill -INT $pid
set +e
wait $pid
code=$?
set -e
[ $code -eq 130 ] || fail "Ctrl-C mid-pack exited $code, not 130"
[ "$(ls big/out)" = o.pbo ] || fail "Ctrl-C left $(ls big/out | tr '\n' ' ')"
[ "$(cat big/out/o.pbo)" = previous ] || fail "Ctrl-C touched the previous archive"

echo "Windows build: names, clashes, links, *.pbo and Ctrl-C as expected"
