#!/usr/bin/env bash
# Usage: edit_case_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# add on Windows follows Windows names: a file whose name differs from an entry's
# only in letter case replaces that entry (they would be one file when unpacked),
# and --base holds a file whatever the letter case of the two paths, drive letter
# included; and add creates a missing archive.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p m/Scripts && printf 'old' >m/Config.cpp && printf 'x' >m/Scripts/init.sqf
win pack m a.pbo || fail "pack"

# config.cpp replaces Config.cpp in its place, and says so naming both.
printf 'fixed' >config.cpp
win add a.pbo config.cpp || fail "add of config.cpp"
grep -q 'replaced Config.cpp by config.cpp' err.txt || fail "add did not say config.cpp replaced Config.cpp"
win list --porcelain a.pbo || fail "list"
[ "$(cut -f1 out.txt | tr '\n' ' ')" = 'config.cpp Scripts\init.sqf ' ] ||
    fail "the archive holds $(cut -f1 out.txt | tr '\n' ' ') after the add, not one config.cpp"
win cat a.pbo config.cpp || fail "cat config.cpp"
[ "$(cat out.txt)" = fixed ] || fail "config.cpp holds $(cat out.txt), not the file added"

# --base z:\...\m holds Z:\...\M\...: paths compare as Windows compares them.
windows_work="$(printf '%s' "$work" | tr / '\\')"
printf 'new' >m/Scripts/init.sqf
win add --base "z:${windows_work}\\m" a.pbo "Z:${windows_work}\\M\\scripts\\init.sqf" ||
    fail "add of a file under --base in another letter case"
grep -q 'replaced Scripts\\init.sqf by scripts\\init.sqf' err.txt ||
    fail "add under --base did not replace Scripts\\init.sqf"
win list --porcelain a.pbo || fail "list after the add under --base"
[ "$(cut -f1 out.txt | tr '\n' ' ')" = 'config.cpp scripts\init.sqf ' ] ||
    fail "the archive holds $(cut -f1 out.txt | tr '\n' ' ') after the add under --base"
# A file that is not under the base in any letter case is still refused.
printf 'o' >other.txt
run add --base "z:${windows_work}\\m" a.pbo other.txt
[ $code -eq 2 ] && grep -q 'lies outside' err.txt || fail "a file outside --base exited $code"

# The archive named in another letter case keeps its own name, as does its backup.
win rm A.PBO config.cpp || fail "rm through A.PBO"
[ "$(ls | grep -i '^a\.pbo' | tr '\n' ' ')" = 'a.pbo a.pbo.bak ' ] ||
    fail "an edit through A.PBO left $(ls | grep -i '^a\.pbo' | tr '\n' ' ')"

# A missing archive is created, as pack makes one of the same files.
win add --base m new.pbo m || fail "add to a missing archive"
grep -q 'new.pbo: created' err.txt || fail "add did not say it created new.pbo"
win pack --no-backup m packed.pbo || fail "pack of the same files"
cmp -s new.pbo packed.pbo || fail "add made another archive than pack of the same files"
echo "Windows build: add follows Windows names"
