#!/usr/bin/env bash
# Usage: dropped_items_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# Items dropped on pbo.exe, as Explorer hands them over (full Windows paths, no
# command): a folder packed into FOLDER.pbo beside it, an archive unpacked into a
# folder beside it, nothing of the user's written over; pack's default archive
# with Windows names (a trailing backslash, a drive's root, a share's root).
# Started on a console of its own, as Explorer starts it, pbo waits for a key
# before its window closes; on a shared console or with its output redirected it
# never waits (the console_start driver, PBO_CONSOLE_START, makes each start).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
driver="${PBO_CONSOLE_START:?names the console_start driver; CMake sets it}"
# The Windows name of a path here, as Explorer would give it.
zpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
start() {
    last_code=0
    "$root/tools/wine-run.sh" "$driver" "$exe" "$@" </dev/null >out.txt 2>err.txt || last_code=$?
    return "$last_code"
}

mkdir -p mods/mymod/sub other elsewhere
printf 'class A {};' >mods/mymod/config.cpp
printf 'hint 1;' >mods/mymod/sub/b.sqf
printf 'x' >other/x.txt
win pack --quiet other mods/Weapons.PBO || fail "pack of other"

# A folder and an archive dropped together, from a current folder elsewhere.
(cd elsewhere && "$root/tools/wine-run.sh" "$exe" "$(zpath ../mods/mymod)" "$(zpath ../mods/Weapons.PBO)" \
    </dev/null >../out.txt 2>../err.txt) || fail "the drop of a folder and an archive"
win list --porcelain mods/mymod.pbo || fail "the dropped folder was not packed beside itself"
[ "$(tr -d '\r' <out.txt | cut -f1)" = $'config.cpp\nsub\\b.sqf' ] || fail "the dropped folder's archive holds $(cut -f1 out.txt)"
[ "$(cat mods/Weapons/x.txt)" = x ] || fail "the dropped archive was not unpacked beside itself"
[ -z "$(ls elsewhere)" ] || fail "the drop wrote into the current folder: $(ls elsewhere)"

# Dropped again after a change: the change is kept, the archive kept as .bak.
printf 'my change' >mods/Weapons/x.txt
run "$(zpath mods/Weapons.PBO)" "$(zpath mods/mymod)"
[ "$code" -eq 2 ] || fail "a drop onto files in the way exited $code, not 2"
grep -q 'x.txt exists' err.txt || fail "the file in the way was not named"
[ "$(cat mods/Weapons/x.txt)" = 'my change' ] || fail "a drop wrote over the user's file"
[ -f mods/mymod.pbo.bak ] || fail "the earlier archive was not kept as .bak"

# pack's default archive, by Windows names.
win pack --quiet "$(zpath mods/mymod)\\" && [ -f mods/mymod.pbo ] || fail "pack DIR\\ did not write DIR.pbo beside DIR"
run pack --quiet 'C:\'
[ "$code" -eq 2 ] && grep -q 'is the root of a drive' err.txt || fail "pack of a drive's root was not refused"
run pack --quiet '\\server\share\'
[ "$code" -eq 2 ] && grep -q 'is the root of a network share' err.txt || fail "pack of a share's root was not refused"

# A console of its own: the messages stay until a key is pressed, also after an
# item that fails. The console wraps long paths at its width, so what it shows is
# searched with its spaces and line ends taken out.
shown() { tr -d ' \r\n' <out.txt | grep -q "$1"; }
printf 'notes' >notes.txt
rm -f mods/mymod.pbo
start own "$(zpath mods/mymod.pbo)" "$(zpath notes.txt)" "$(zpath mods/mymod)" || fail "the start on a console of its own"
shown 'notes.txt:isneitherafoldertopacknora.pboarchive' || fail "the console did not show the failed item"
shown 'mymod.pbo:packedfrom' || fail "the console did not show the packed folder"
shown 'Pressanykeytoclosethiswindow.' || fail "no question for a key"
grep -q '^exit 2\b' out.txt || fail "the drop with a failed item did not exit 2"

# A console shared as a shell shares it, and output sent to a file: no wait.
start shared "$(zpath mods/mymod)" || fail "pbo waited on a shared console"
shown 'mymod.pbo:packedfrom' || fail "the shared console did not show the packed folder"
! grep -q 'Press any key' out.txt || fail "pbo asked for a key on a shared console"
grep -q '^exit 0\b' out.txt || fail "the drop on a shared console did not exit 0"
start redirected "$(zpath mods/mymod)" || fail "pbo waited with its output redirected"
grep -q 'mymod.pbo: packed from' redirected.txt || fail "the redirected output did not name the packed folder"
! grep -q 'Press any key' redirected.txt || fail "pbo asked for a key with its output redirected"
echo "dropped items handled; the window waits for a key only on a console of its own"
