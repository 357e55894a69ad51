#!/usr/bin/env bash
# Usage: links_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# The archive being read never written over by unpack nor packed again through a
# link, and links in the target folder never followed.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The archive being read is never written over, by a name in another letter case
# too (files compared by volume and file id).
mkdir -p self/src self/mod && printf 'not the archive' >self/src/x.pbo && printf 'a' >self/src/a.txt
win pack self/src self/mod/x.pbo || fail "pack of an archive holding x.pbo"
cp self/mod/x.pbo self/x.pbo.orig
run unpack --force 'self/mod/X.PBO' self/mod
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


# A folder of the target that links outside it: nothing written through it.
mkdir -p tree/sub && printf 'a' >tree/sub/a.txt && printf 'b' >tree/b.txt
win pack tree tree.pbo || fail "pack of the tree"
mkdir -p links outside && printf 'precious' >outside/keep.txt
ln -s ../outside links/sub
run unpack --force tree.pbo links
[ $code -eq 2 ] || fail "unpack through a linked folder exited $code, not 2"
grep -q 'not followed' err.txt || fail "the linked folder was not named"
[ "$(ls outside)" = keep.txt ] && [ "$(cat outside/keep.txt)" = precious ] ||
    fail "a file was written through the link"
# A file a killed run left is removed; a link named as the tool names a temporary
# archive is not one: neither it nor what it leads to is removed.
mkdir -p leftover/src && printf 'a' >leftover/src/a.txt && printf 'precious' >leftover/victim.txt
win pack leftover/src leftover/a.pbo || fail "pack beside the leftover"
ln -s victim.txt leftover/a.pbo.deadbeef.tmp && printf 'half' >leftover/a.pbo.0badf00d.tmp
win pack leftover/src leftover/a.pbo || fail "pack beside a link of a temporary name"
[ ! -e leftover/a.pbo.0badf00d.tmp ] || fail "the file a killed run left was not removed"
[ "$(cat leftover/victim.txt 2>/dev/null)" = precious ] && [ -L leftover/a.pbo.deadbeef.tmp ] ||
    fail "the clean-up of a killed run's files removed a link or what it leads to"
echo "Windows build: links as expected"
