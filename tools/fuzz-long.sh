#!/usr/bin/env bash
# Usage: fuzz-long.sh [SECONDS] [BUILD_DIR] [TARGET...]
# Long random fuzzing: every fuzz target (or the ones named) for SECONDS each
# (default 1200), from a random seed, built in BUILD_DIR (default build/native).
# Failing inputs are kept under BUILD_DIR/fuzz/findings; a real finding belongs in
# fuzz/regressions/<target>/ once fixed. The test command replays, it does not fuzz.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-1200}"
build="${2:-$root/build/native}"
shift $(($# < 2 ? $# : 2))
cmake --build "$build" --target pbo_fuzzers -j2
exec "$build/fuzz/run-fuzzers.sh" --seconds "$seconds" "$@"
