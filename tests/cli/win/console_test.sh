#!/usr/bin/env bash
# Usage: console_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# The tool in a Windows console and at the ends of its streams: names beyond ASCII
# shown right on code pages 437 and 850, output written in blocks rather than a
# character a call, a reader of stdout that goes away ending the run quietly, a
# full device named, and the messages that say why a file could not be used: an
# archive or a source file held by another program (tests/cli/win/hold_file.cpp,
# PBO_HOLD_FILE), a usage error, an entry name refused by --as.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export WINEPREFIX="${WINEPREFIX:-$root/build/win64/wineprefix}"
source "$root/tools/wine-env.sh"
wine=/usr/lib/wine/wine64
exe_windows="Z:${exe//\//\\}"

mkdir -p names && printf 'x' >'names/ünï cödé.txt'
win pack names names.pbo || fail "pack of a name beyond ASCII"
mkdir -p many
for i in $(seq 1 3000); do : >"many/entry-with-a-long-name-$i.txt"; done
win pack many many.pbo || fail "pack of 3000 entries"

# A console: a pseudo-terminal makes Wine give the program one. What the program
# writes reaches the terminal as UTF-8 only if it went in as characters; each call
# that writes to the console shows as one "hide the cursor" sequence.
if command -v script >/dev/null; then
    for page in 437 850; do
        script -qec "$wine cmd /c 'chcp $page >NUL & $exe_windows list names.pbo & $exe_windows list ünï.pbo'" \
            /dev/null </dev/null >console.txt 2>&1 || true
        sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' console.txt >shown.txt
        grep -q 'ünï' shown.txt && grep -q 'cödé.txt' shown.txt ||
            fail "the console on code page $page did not show ünï cödé.txt: $(cat -v shown.txt)"
        grep -q 'pbo: ünï.pbo: cannot open' shown.txt ||
            fail "the console on code page $page did not show the message's name: $(cat -v shown.txt)"
    done
    script -qec "$wine $exe list --porcelain many.pbo" /dev/null </dev/null >console.txt 2>&1 || true
    grep -q 'entry-with-a-long-name-2999.txt' console.txt || fail "the console listing is not whole"
    writes=$(grep -o $'\e\\[?25l' console.txt | wc -l)
    ((writes < 30)) || fail "a listing of 3000 entries took $writes writes to the console"
else
    echo "note: no script(1) here; the console cases were not run"
fi

# A reader that stops after one byte: the run ends without a word, exit 141.
set +e
"$root/tools/wine-run.sh" "$exe" list many.pbo </dev/null 2>err.txt | head -c 1 >/dev/null
code=${PIPESTATUS[0]}
set -e
[ $code -eq 141 ] && [ ! -s err.txt ] || fail "list into a closed pipe exited $code: $(cat err.txt)"

# A full device, as stdout and as the archive.
set +e
"$root/tools/wine-run.sh" "$exe" list many.pbo </dev/null >/dev/full 2>err.txt
code=$?
set -e
[ $code -eq 2 ] && grep -q 'pbo: standard output: No space left on device' err.txt ||
    fail "list into a full device exited $code: $(cat err.txt)"
run pack names 'Z:\dev\full'
[ $code -eq 2 ] && grep -q 'No space left on device' err.txt || fail "pack into a full device exited $code"

# Usage errors point at the command's help; --as is checked as the name it gives.
run --fast list names.pbo
[ $code -eq 2 ] && grep -q "unknown option --fast; try 'pbo help list'" err.txt || fail "usage error"
run add --as ../evil.sqf names.pbo 'names/ünï cödé.txt'
[ $code -eq 2 ] && grep -q 'pbo: --as ../evil.sqf: the name cannot be unpacked' err.txt ||
    fail "--as ../evil.sqf exited $code"
run add --as '' names.pbo 'names/ünï cödé.txt'
[ $code -eq 2 ] && grep -q 'pbo: --as needs an entry name' err.txt || fail "--as '' exited $code"

# A file held by another program: said so, and nothing of the user's changed.
hold() {  # hold MODE FILE: held until release
    rm -f ready
    "$root/tools/wine-run.sh" "$PBO_HOLD_FILE" "$1" "$2" ready </dev/null >hold.log 2>&1 &
    holder=$!
    for _ in $(seq 1 600); do [ -f ready ] && return; sleep 0.1; done
    fail "the file was not held: $(cat hold.log)"
}
release() { rm -f ready && wait "$holder"; }
in_use='The file is in use by another process'
if [ -n "${PBO_HOLD_FILE:-}" ]; then
    cp names.pbo held.pbo && cp names.pbo kept.pbo
    hold open held.pbo  # as a game holds its archives: others may read
    win list held.pbo || fail "list of an archive another program reads"
    refused_in_use() {
        [ $code -eq 2 ] && grep -q "held.pbo: .*$in_use" err.txt || fail "$1 of a held archive exited $code"
    }
    run add held.pbo 'names/ünï cödé.txt' && refused_in_use add
    run add --no-backup held.pbo 'names/ünï cödé.txt' && refused_in_use "add --no-backup"
    run rm held.pbo 'ünï cödé.txt' && refused_in_use rm
    run pack names held.pbo && refused_in_use pack
    release
    cmp -s held.pbo kept.pbo && ! ls | grep -q '\.tmp$' && [ ! -e held.pbo.bak ] ||
        fail "a refused edit of a held archive changed it or left files: $(ls)"

    hold alone held.pbo  # opened with no sharing at all
    run list held.pbo
    [ $code -eq 2 ] && grep -q "held.pbo: cannot open: $in_use" err.txt || fail "list of a held archive exited $code"
    release

    mkdir -p src && printf 'a' >src/a.txt
    hold alone src/a.txt
    run pack src src.pbo
    [ $code -eq 2 ] && grep -q "a.txt: $in_use" err.txt && [ ! -e src.pbo ] ||
        fail "pack of a held source file exited $code"
    run add --base src names.pbo src/a.txt
    [ $code -eq 2 ] && grep -q "a.txt: $in_use" err.txt || fail "add of a held source file exited $code"
    release

    win unpack names.pbo out || fail "unpack"
    hold alone 'out/ünï cödé.txt'
    run unpack --force names.pbo out
    [ $code -eq 2 ] && grep -q "ünï cödé.txt: .*$in_use" err.txt || fail "unpack over a held file exited $code"
    release
    cmp -s names.pbo kept.pbo || fail "a refused add changed the archive"
else
    echo "note: PBO_HOLD_FILE is not set; the cases of a file held by another program were not run"
fi
echo "Windows build: console and messages as expected"
