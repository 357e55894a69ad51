#!/usr/bin/env bash
# Usage: full_disk_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# pack and add onto a disk that fills up: the disk is named full (the C library
# under Wine reports that write as an invalid argument), and no temporary file is
# left. The disk is a 64 KiB tmpfs; where this machine cannot mount one, the
# script says so and is skipped (exit 77).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p full
if ! mount -t tmpfs -o size=64k tmpfs full 2>/dev/null; then
    echo "note: no tmpfs can be mounted here (not root?); the full disk was not tried"
    exit 77
fi
trap 'umount "$work/full" 2>/dev/null || true' EXIT

mkdir -p big small && head -c 300000 /dev/urandom >big/r.bin && printf 'hi' >small/a.txt
run pack --plain big full/a.pbo
[ "$code" -eq 2 ] && grep -q 'full/a.pbo: cannot write: No space left on device' err.txt ||
    fail "pack onto a full disk exited $code without naming the full disk"
[ -z "$(ls -A full)" ] || fail "pack onto a full disk left $(ls -A full | tr '\n' ' ')"

win pack small full/s.pbo || fail "pack of a small folder onto the small disk"
cp full/s.pbo s.pbo.orig
run add --base big full/s.pbo big/r.bin
[ "$code" -eq 2 ] && grep -q 'full/s.pbo: cannot write: No space left on device' err.txt ||
    fail "add onto a full disk exited $code without naming the full disk"
[ "$(ls -A full)" = s.pbo ] || fail "add onto a full disk left $(ls -A full | tr '\n' ' ')"
cmp -s full/s.pbo s.pbo.orig || fail "add onto a full disk changed the archive"
echo "Windows build: a full disk named by pack and add, nothing left behind"
