#!/usr/bin/env bash
# Usage: make-fuzz-seeds.sh [BUILD_DIR]
# Rewrites the committed seed corpora under fuzz/corpus/ from the generator
# make_fuzz_seeds of the fuzz sub-build (BUILD_DIR defaults to build/native).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/native}"
cmake --build "$build" --target pbo_fuzzers -j2
rm -rf "$root/fuzz/corpus"
"$build/fuzz/targets/make_fuzz_seeds" "$root/fuzz/corpus"
du -sh "$root/fuzz/corpus"/*
