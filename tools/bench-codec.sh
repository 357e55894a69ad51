#!/usr/bin/env bash
# Usage: bench-codec.sh [benchmark options, e.g. --benchmark_filter=Encode]
# Builds codec_bench in the native preset and runs it pinned to one core; prints
# the median of each measurement and a table of encoder, literal-scan and decoder
# speeds per class of input.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

cmake --preset native >/dev/null
cmake --build --preset native --target codec_bench -j 2

pin=()
if command -v taskset >/dev/null 2>&1; then pin=(taskset -c 0); fi
exec "${pin[@]}" build/native/bench/codec_bench "$@"
