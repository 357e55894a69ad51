#!/usr/bin/env bash
# Usage: large_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# Large entries written in chunks under a hidden name.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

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
run unpack large/bad.pbo large/bad
[ $code -eq 1 ] || fail "unpack of a damaged large entry exited $code, not 1"
[ -z "$(ls -A large/bad)" ] || fail "a damaged large entry left $(ls -A large/bad | tr '\n' ' ')"
run unpack --keep-damaged large/bad.pbo large/kept
[ $code -eq 1 ] || fail "unpack --keep-damaged of a damaged large entry exited $code, not 1"
[ "$(ls -A large/kept)" = lines.txt.damaged ] && cmp -s large/kept/lines.txt.damaged large/src/lines.txt ||
    fail "a damaged large entry was not kept as lines.txt.damaged"
echo "Windows build: large as expected"
