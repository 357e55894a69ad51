#!/usr/bin/env bash
# Usage: command_line_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# The command line as cmd.exe passes it on: a folder typed with its last "\"
# inside the quotes ("C:\my mod\", which the C runtime's rules read as `C:\my
# mod"`) is that folder, as the last word and before others: pack's default
# archive, pack's two paths, unpack's folder and add's --base.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
zpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
# Runs one line of a batch file in cmd.exe, which hands it to pbo as typed.
typed() {
    printf '@"%s" %s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$(zpath "$exe")" "$1" >typed.bat
    last_code=0
    "$root/tools/wine-run.sh" cmd /c "$(zpath typed.bat)" </dev/null >out.txt 2>err.txt ||
        last_code=$?
    return "$last_code"
}

mkdir -p "my mod/sub" "out dir"
printf 'class A {};' >"my mod/config.cpp"
printf 'hint 1;' >"my mod/sub/b.sqf"

typed "pack --quiet \"$(zpath "my mod")\\\"" || fail 'pack "DIR\"'
[ -f "my mod.pbo" ] && [ ! -e "my mod/my mod.pbo" ] || fail 'pack "DIR\" did not write DIR.pbo beside DIR'

typed "pack --quiet \"my mod\\\" \"out dir\\packed.pbo\"" || fail 'pack "DIR\" ARCHIVE'
[ -f "out dir/packed.pbo" ] || fail 'pack "DIR\" "ARCHIVE" did not write ARCHIVE'
cmp -s "my mod.pbo" "out dir/packed.pbo" || fail 'the two packs of one folder differ'

typed "unpack --quiet \"out dir\\packed.pbo\" \"out dir\\un packed\\\"" || fail 'unpack ARCHIVE "DIR\"'
[ "$(cat "out dir/un packed/sub/b.sqf")" = 'hint 1;' ] || fail 'unpack into "DIR\" did not write into DIR'

typed "add --quiet --base \"my mod\\\" \"my mod.pbo\" \"my mod\\sub\\b.sqf\"" || fail 'add --base "DIR\"'
grep -q 'replaced sub\\b.sqf' err.txt || fail 'add --base "DIR\" did not take the entry name from DIR'

echo "command line: passed"
