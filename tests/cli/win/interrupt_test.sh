#!/usr/bin/env bash
# Usage: interrupt_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# Ctrl-C mid-pack.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Ctrl-C (Wine turns SIGINT into the console's Ctrl-C event) mid-pack: exit 130,
# the temporary archive removed, the previous archive kept. Both builds pack noise
# at some 50 MB/s, the 32-bit one under the emulator too: 200 MB keeps the pack
# running for seconds after its temporary archive appears.
# The folder's name is this run's own, so that the signal below reaches no other
# run's pack.
src="big/src-$$"
mkdir -p "$src" big/out && head -c 200000000 /dev/urandom >"$src/r.bin"
printf 'previous' >big/out/o.pbo
"$root/tools/wine-run.sh" "$exe" pack "$src" big/out/o.pbo </dev/null >out.txt 2>err.txt &
pid=$!
for _ in $(seq 1 1000); do
    ls big/out | grep -q '\.tmp$' && break
    sleep 0.02
done
sleep 0.2
# The signal goes to the Windows process itself: the 32-bit one runs under the
# emulator as a process of its own, which the launcher only waits for.
pkill -INT -f "pbo\\.exe pack $src" || kill -INT $pid
set +e
wait $pid
code=$?
set -e
[ $code -eq 130 ] || fail "Ctrl-C mid-pack exited $code, not 130"
[ "$(ls big/out)" = o.pbo ] || fail "Ctrl-C left $(ls big/out | tr '\n' ' ')"
[ "$(cat big/out/o.pbo)" = previous ] || fail "Ctrl-C touched the previous archive"
rm -rf big
echo "Windows build: interrupt as expected"
