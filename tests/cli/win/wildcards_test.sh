#!/usr/bin/env bash
# Usage: wildcards_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# "*" and "?" in archive operands, which Windows shells hand over as they stand:
# the tool expands them itself, in every command that reads archives (and in add's
# files), says so when a pattern matches nothing, and refuses a pattern that
# matches several archives where a command reads one.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p src1 src2 files mods/one mods/two mods/skip
printf 'one' >src1/config.cpp && printf 'two' >src2/config.cpp && printf 'b' >src2/b.txt
printf 'fix' >files/fix.sqf && printf 'more' >files/more.sqf && printf 'not' >files/note.txt
win pack src1 a1.pbo || fail "pack of a1"
win pack src2 a2.pbo || fail "pack of a2"
cp a1.pbo mods/one/x.pbo && cp a2.pbo mods/two/x.pbo
# A folder whose name the pattern matches is no archive.
mkdir -p a3.pbo

# One archive for each match, each into a folder of its name under DIR, a
# single match as well; the current folder without a DIR.
win unpack 'a*.pbo' out || fail "unpack of a pattern"
[ "$(cat out/a1/config.cpp)" = one ] && [ "$(cat out/a2/config.cpp)" = two ] ||
    fail "unpack of a pattern wrote $(find out | sort)"
[ "$(ls out)" = $'a1\na2' ] || fail "unpack of a pattern made $(ls out)"
win unpack 'A2.*' single || fail "unpack of a pattern that matches one archive"
[ "$(cat single/a2/b.txt)" = b ] || fail "one match was not unpacked into its own folder"
mkdir -p here && cp a1.pbo a2.pbo here/
(cd here && win unpack 'a?.pbo') || fail "unpack of a pattern without a DIR"
[ -f here/a1/config.cpp ] && [ -f here/a2/b.txt ] || fail "without a DIR: $(find here | sort)"

# A pattern that matches nothing is named, a usage error, and nothing is made.
for command in "unpack zz*.pbo nothing" "list zz*.pbo" "info zz*.pbo" "verify zz*.pbo" \
    "cat zz*.pbo config.cpp" "diff a1.pbo zz*.pbo" "rm zz*.pbo config.cpp"; do
    # shellcheck disable=SC2086 # the words of the command
    run $command
    [ $code -eq 2 ] || fail "$command exited $code, not 2"
    grep -qF 'pbo: zz*.pbo: no file matches this pattern' err.txt || fail "$command: $(cat err.txt)"
done
[ ! -e nothing ] || fail "unpack of a pattern that matches nothing made its folder"
# Several operands: the others are read all the same.
run list --porcelain 'a*.pbo' 'zz*.pbo'
[ $code -eq 2 ] && grep -q $'^config.cpp\t' out.txt && grep -q $'^b.txt\t' out.txt ||
    fail "list of a matching and an unmatched pattern exited $code"

# A command that reads one archive takes a pattern of one match and refuses
# one of several, naming them.
win cat 'a1*' config.cpp || fail "cat of a pattern of one match"
[ "$(cat out.txt)" = one ] || fail "cat gave $(cat out.txt)"
run cat 'a*.pbo' config.cpp
[ $code -eq 2 ] && grep -qF 'pbo: a*.pbo: matches 2 archives (a1.pbo, a2.pbo); cat takes one' err.txt ||
    fail "cat of a pattern of two matches exited $code"
run diff 'a1.*' 'a2.*'
[ $code -eq 1 ] && grep -q '^+ b.txt' out.txt || fail "diff of two patterns exited $code"

# Folders with wildcards, "\" or "/", and list, info and verify over them all.
win verify 'mods\*\x.pbo' || fail "verify over a folder pattern"
grep -q '2 entries' out.txt || fail "verify did not read both archives: $(cat out.txt)"
win info 'mods/t*/*.pbo' || fail "info over a folder pattern"
grep -qF 'mods/two/x.pbo' out.txt && ! grep -qF 'mods/one' out.txt || fail "info read $(cat out.txt)"

# Two archives that would unpack into one folder: refused before anything is written.
cp a1.pbo twin.pbo && cp a2.pbo twin.xbo
run unpack 'twin.*' twins
[ $code -eq 2 ] && grep -q 'would unpack into it' err.txt || fail "unpack into one folder exited $code"
[ ! -e twins ] || fail "unpack into one folder wrote $(find twins)"

# add takes files by pattern too, and an archive by a pattern of one match.
win add --base files 'a1*.pbo' 'files\*.sqf' || fail "add of a pattern"
win list --porcelain a1.pbo || fail "list after add"
grep -q $'^fix.sqf\t' out.txt && grep -q $'^more.sqf\t' out.txt && ! grep -q 'note.txt' out.txt ||
    fail "add of files\\*.sqf added $(cut -f1 out.txt)"
run add --base files a1.pbo 'files\*.bin'
[ $code -eq 2 ] && grep -qF 'files\*.bin: no file matches this pattern' err.txt ||
    fail "add of a pattern that matches nothing exited $code"
win rm 'a1.p?o' fix.sqf more.sqf || fail "rm with a pattern of one match"
echo "Windows build: wildcards in operands as expected"
