#!/usr/bin/env bash
# Usage: fuzz-long.sh [SECONDS] [BUILD_DIR]
# Long fuzzing run: every fuzz target for SECONDS each (default 3600), built in
# BUILD_DIR (default build/native). Findings are kept under BUILD_DIR/fuzz/findings.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-3600}"
build="${2:-$root/build/native}"
cmake --build "$build" --target pbo_fuzzers -j2
exec "$build/fuzz/run-fuzzers.sh" --seconds "$seconds"
