#!/usr/bin/env bash
# Usage: test-all.sh
# Installs what is missing, configures and builds the native, win64 and win32
# presets, runs every native test and every Windows test under Wine, checks the
# 32-bit library's export table, and exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

tools/install-deps.sh
jobs="$(nproc)"

for preset in native win64 win32; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

status=0
ctest --preset native -j "$jobs" || status=1

tools/check-exports.sh build/win32/codec/win/kvr_ex.dll || status=1

# One virtual display for the whole Windows run; the Wine server and its
# services start on it and end with it.
export WINEPREFIX="$root/build/win64/wineprefix"
tools/wine-prefix.sh stop
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    tools/wine-prefix.sh start
    ctest --preset win64 -j "$1"; rc=$?
    tools/wine-prefix.sh stop
    exit $rc' _ "$jobs" || status=1

if [[ -x build/native/fuzz/run-fuzzers.sh ]]; then
    build/native/fuzz/run-fuzzers.sh --seconds 20 || status=1
fi

if ((status)); then
    echo "FAILED"
else
    echo "all tests passed"
fi
exit "$status"
