#!/usr/bin/env bash
# Usage: folder_links_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# A link to a folder inside the folder packed is left out and named, as on Linux,
# never followed out of the tree; a link to a file packs the file.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p m/real outside && printf 'a' >m/real/a.txt && printf 'secret' >outside/o.txt
ln -s ../outside m/linked && ln -s real/a.txt m/filelink.txt
win --verbose pack m m.pbo || fail "pack of a folder holding links"
grep -qF 'm\linked: left out: link to a folder' err.txt || fail "the folder link was not named"
win list --porcelain m.pbo || fail "list"
[ "$(cut -f1 out.txt)" = $'filelink.txt\nreal\\a.txt' ] || fail "pack took in $(cut -f1 out.txt)"
echo "Windows build: links in the folder packed as expected"
