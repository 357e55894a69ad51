#!/usr/bin/env bash
# Usage: one_character_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# "?" is one character wherever the Windows build matches a pattern, however
# many bytes UTF-8 spells it in: a wildcard operand ("a?.pbo" takes "aé.pbo"),
# an exclude rule ("caf?.txt" leaves out "café.txt") and an entry pattern of rm;
# "??" there takes two characters, not the two bytes of one.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p m
printf 'x' >m/café.txt
printf 'y' >m/keep.txt
win pack --quiet m 'aé.pbo' || fail "pack into aé.pbo"

win list --porcelain 'a?.pbo' || fail "a?.pbo did not take aé.pbo"
grep -q 'café.txt' out.txt || fail "a?.pbo listed $(cat out.txt)"
run list --porcelain 'a??.pbo'
[ "$code" -eq 2 ] && grep -q 'no file matches' err.txt || fail "a??.pbo matched the two bytes of é"

win pack --quiet --exclude 'caf?.txt' m x.pbo || fail "pack --exclude caf?.txt"
win list --porcelain x.pbo || fail "list x.pbo"
[ "$(tr -d '\r' <out.txt | cut -f1)" = keep.txt ] || fail "caf?.txt did not leave out café.txt: $(cat out.txt)"

win rm --dry-run 'aé.pbo' 'CAF?.TXT' || fail "rm CAF?.TXT"
grep -q '^café.txt' out.txt || fail "rm CAF?.TXT did not take café.txt: $(cat out.txt)"

echo "one character: passed"
