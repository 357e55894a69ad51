#!/usr/bin/env bash
# Usage: default_archive_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# pack DIR's default archive, DIR.pbo beside DIR, with DIR in the system's own
# forms: "\\?\C:\..." is a folder like any, while the roots that give no name are
# refused in every spelling, "\\?\" or "\\.\", "\" or "/": a drive's ("\\?\C:\")
# and a share's ("\\?\UNC\server\share").
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
zpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

mkdir -p mods/mymod
printf 'class A {};' >mods/mymod/config.cpp

for given in "\\\\?\\$(zpath mods/mymod)" "\\\\?\\$(zpath mods/mymod)\\"; do
    rm -f mods/mymod.pbo
    win pack --quiet "$given" || fail "pack $given"
    [ -f mods/mymod.pbo ] && [ ! -e mods/mymod/mymod.pbo ] || fail "pack $given did not write DIR.pbo beside DIR"
done

for given in '\\?\C:\' '\\?\C:' '//?/C:/' '\\.\C:\' '\\?\Volume{01234567-89ab-cdef-0123-456789abcdef}\'; do
    run pack --quiet "$given"
    [ "$code" -eq 2 ] && grep -qF "$given: is the root of a drive" err.txt || fail "pack $given was not refused as a drive's root"
done
for given in '\\?\UNC\server\share' '\\?\UNC\server\share\' '//?/unc/server/share/' '\\?\UNC\server'; do
    run pack --quiet "$given"
    [ "$code" -eq 2 ] && grep -qF "$given: is the root of a network share" err.txt || fail "pack $given was not refused as a share's root"
done
[ -z "$(find . -name '*.pbo' ! -path ./mods/mymod.pbo)" ] || fail "a refused pack wrote $(find . -name '*.pbo')"

echo "default archive: passed"
