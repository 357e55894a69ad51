#!/usr/bin/env bash
# Usage: long_paths_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# Paths past Windows' 260 characters (about 300 and about 1000), relative and
# absolute, with "/" or "\", on a drive and on a share: every command reads and
# writes there, and messages name the path as it was given.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# A folder name of N characters.
name_of() { printf "%${1}s" '' | tr ' ' "$2"; }
# The Windows form of a path under the work folder: Z:\... with "\".
drive_path() { local p="$work/$1"; echo "Z:${p//\//\\}"; }
# What unpack wrote under a folder, each file's name, size and contents.
tree_of() { (cd "$1" && find . -type f -printf '%P %s\n' | sort && find . -type f -exec md5sum {} + | sort); }

# Six folders deep, as mods nest their files: the entry's name alone is 200 bytes.
deep="$(name_of 30 a)1/$(name_of 30 b)2/$(name_of 30 c)3/$(name_of 30 d)4/$(name_of 30 e)5/$(name_of 20 f)6"
mkdir -p "src/$deep" && printf 'deep' >"src/$deep/config.cpp" && printf 'top' >src/top.txt
find src -type f -exec touch -d '2005-07-07 12:00:00 UTC' {} +
win pack src src.pbo || fail "pack of the fixture"
deep_entry="${deep//\//\\}\\config.cpp"

# The release's patcher, the template of patch build, beside the tool's build, and
# an archive of the add-on it patches.
archive=WRMCONFIG
template="$(dirname "$exe")/../app/PboPatcher.exe"
[ -f "$template" ] || echo "note: no $template; patch build on long paths not tried"

# A share that reaches the work folder: Wine serves \\localhost\NAME from the
# prefix's dosdevices/unc/localhost/NAME.
prefix="${WINEPREFIX:-$root/build/win64/wineprefix}"
share="pbo-long-paths-$$"
mkdir -p "$prefix/dosdevices/unc/localhost"
ln -sfn "$work" "$prefix/dosdevices/unc/localhost/$share"
trap 'rm -f "$prefix/dosdevices/unc/localhost/$share"' EXIT

# Each command on archives and folders under BASE (a relative path from the work
# folder), each path given in the form FORM makes of it.
exercise() {
    local base="$1" form="$2" label="$3"
    at() { "$form" "$base/$1"; }
    mkdir -p "$base"
    win unpack src.pbo "$(at out)" || fail "$label: unpack"
    [ "$(tree_of src)" = "$(tree_of "$base/out")" ] || fail "$label: unpack wrote $(tree_of "$base/out")"
    # What the folder's .pboignore leaves out, deep down, is not packed.
    printf '*.tmp\n' >"$base/out/.pboignore" && printf 'junk' >"$base/out/$deep/junk.tmp"
    win pack "$(at out)" "$(at again.pbo)" || fail "$label: pack of what unpack wrote"
    cmp -s src.pbo "$base/again.pbo" || fail "$label: pack made another archive"
    win pack "$(at out)" "$(at again.pbo)" || fail "$label: pack over the archive"
    [ -f "$base/again.pbo.bak" ] || fail "$label: no backup beside the archive"
    win list --porcelain "$(at again.pbo)" || fail "$label: list"
    grep -qF "$deep_entry" out.txt || fail "$label: list does not show the deep entry"
    win info "$(at again.pbo)" || fail "$label: info"
    win verify "$(at again.pbo)" || fail "$label: verify"
    win cat "$(at again.pbo)" "$deep_entry" || fail "$label: cat"
    [ "$(cat out.txt)" = deep ] || fail "$label: cat gave $(cat out.txt)"
    printf 'fix' >"$base/out/$deep/fix.sqf"
    win add --base "$(at out)" "$(at again.pbo)" "$(at "out/$deep/fix.sqf")" ||
        fail "$label: add"
    win diff "$(at again.pbo)" src.pbo && fail "$label: diff after add found no change"
    grep -qF "${deep//\//\\}\\fix.sqf" out.txt || fail "$label: diff does not name the added entry"
    win rm "$(at again.pbo)" "${deep//\//\\}\\fix.sqf" || fail "$label: rm"
    win diff "$(at again.pbo)" src.pbo || fail "$label: diff after rm"
    win unpack --force src.pbo "$(at out)" || fail "$label: unpack --force over its own files"
    # A patch between two folders of archives there, written there (a row's inner
    # path is held to 160 characters for the patcher's sake: a shallower file).
    local shallow="${deep%%/*}/patched.sqf"
    # Into a folder that stands there empty.
    mkdir -p "$base/old" "$base/new" "$base/patch" && cp src.pbo "$base/old/$archive.pbo" && cp -r src "$base/new/$archive"
    printf 'patched' >"$base/new/$archive/$shallow"
    win patch make --out "$(at patch)" "$(at old)" "$(at new)" || fail "$label: patch make"
    grep -qF "${shallow//\//\\}" "$base/patch/manifest.txt" ||
        fail "$label: patch make has no row for the added file"
    [ "$(cat "$base/patch/files/$archive/$shallow")" = patched ] || fail "$label: patch make wrote no file"
    if [ -f "$template" ]; then
        cp -l "$template" "$base/PboPatcher.exe" 2>/dev/null || cp "$template" "$base/PboPatcher.exe"
        win patch build "$(at patch/manifest.txt)" "$(at patch/files)" "$(at PboPatcher.exe)" \
            "$(at patched.exe)" || fail "$label: patch build"
        [ -s "$base/patched.exe" ] || fail "$label: patch build wrote no patcher"
    fi
    # A message names the path as it was given, never the system's long form.
    run list "$(at missing.pbo)"
    [ $code -eq 2 ] || fail "$label: list of a missing archive exited $code"
    grep -qF "pbo: $(at missing.pbo):" err.txt || fail "$label: the message does not name the path given"
    ! grep -qF '\\?\' err.txt || fail "$label: a message shows the system's form"
}
relative() { echo "$1"; }
relative_back() { echo "${1//\//\\}"; }
share_path() { echo "\\\\localhost\\$share\\${1//\//\\}"; }

# About 300 characters to a deep file, and about 1000.
near300="$(name_of 60 p)"
near1000="$(name_of 200 q)/$(name_of 200 r)/$(name_of 200 s)/$(name_of 200 t)"
exercise "$near300/rel" relative "300, relative with /"
exercise "$near300/back" relative_back "300, relative with \\"
exercise "$near300/drive" drive_path "300, a drive path"
exercise "$near300/share" share_path "300, a share"
exercise "$near1000/rel" relative "1000, relative with /"
exercise "$near1000/drive" drive_path "1000, a drive path"
exercise "$near1000/share" share_path "1000, a share"
# Items dropped on pbo.exe come as full paths: a deep folder packs beside itself,
# a deep archive unpacks beside itself.
for base in "$near300/drive" "$near1000/drive"; do
    win "$(drive_path "$base/out")" || fail "$base: a dropped folder"
    win list --porcelain "$base/out.pbo" || fail "$base: list of the dropped folder's archive"
    grep -qF "$deep_entry" out.txt || fail "$base: the dropped folder's archive lacks the deep entry"
    win "$(drive_path "$base/again.pbo")" || fail "$base: a dropped archive"
    [ "$(cat "$base/again/$deep/config.cpp")" = deep ] || fail "$base: the dropped archive was not unpacked"
done
echo "Windows build: paths past 260 characters as expected"
