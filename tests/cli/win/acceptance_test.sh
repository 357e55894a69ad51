#!/usr/bin/env bash
# Usage: acceptance_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# What a modder tries next, beside the cases each concern's script holds: an
# empty word where a name must stand, the archive or its backup reached by
# another name (a hard link, a link to the file), a long name beyond ASCII, and
# the reason an entry name cannot be a file read as a sentence.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p m && printf 'a' >m/a.txt
win pack m a.pbo || fail "pack"
cp a.pbo a.orig

# An empty archive or file operand is named as empty, never taken as a path.
refuses_empty() {
    run "$@"
    [ $code -eq 2 ] && grep -q 'name is empty; give one' err.txt ||
        fail "pbo $* (an empty operand) exited $code without naming it"
}
refuses_empty list ''
refuses_empty unpack ''
refuses_empty cat '' a.txt
refuses_empty add '' m/a.txt
refuses_empty add a.pbo ''
refuses_empty rm '' a.txt
cmp -s a.pbo a.orig || fail "an empty operand changed the archive"

# The archive under another name is never taken in: a hard link to it among the
# files added, a link to its backup in the folder packed.
ln a.pbo again.pbo
run add a.pbo again.pbo
[ $code -eq 2 ] && grep -q 'again.pbo: is the archive' err.txt ||
    fail "add of a hard link to the archive exited $code"
cmp -s a.pbo a.orig || fail "add of a hard link to the archive changed it"
win pack m a.pbo || fail "second pack"
ln -s ../a.pbo.bak m/backup.pbo
win pack m a.pbo || fail "pack beside a link to the backup"
win list --porcelain a.pbo || fail "list"
[ "$(cut -f1 out.txt)" = a.txt ] || fail "pack took in its own backup: $(cut -f1 out.txt | tr '\n' ' ')"
rm m/backup.pbo

# A name near the limit beyond ASCII (129 letters, 254 bytes of UTF-8) unpacks and
# is replaced: the hidden name a file is written under first fits too, where the
# names are stored as UTF-8 (Wine's files on Linux).
long="$(printf 'ü%.0s' $(seq 125)).txt"
mkdir -p wide && printf 'w' >"wide/$long"
win pack wide wide.pbo || fail "pack of a long name beyond ASCII"
win unpack wide.pbo wide-out || fail "unpack of a long name beyond ASCII"
win unpack --force wide.pbo wide-out || fail "unpack --force over a long name beyond ASCII"
[ "$(cat "wide-out/$long")" = w ] || fail "the long name beyond ASCII was not written"

# A device name is said as what the name holds.
printf 'x' >new.txt
run add --as 'sub/aux.txt' a.pbo new.txt
[ $code -eq 2 ] && grep -q 'holds "aux.txt", which is a device name' err.txt ||
    fail "--as sub/aux.txt exited $code without the reason"
echo "Windows build: a modder's next cases as expected"
