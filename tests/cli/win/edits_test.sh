#!/usr/bin/env bash
# Usage: edits_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# Read-only archives and backups, add and rm replacing the archive they read
# (and naming what they remove), and NUL written as a stream.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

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
run rm edit.pbo 'nothing\*'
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
echo "Windows build: edits as expected"
