#!/usr/bin/env bash
# Usage: check-format.sh
# Checks every tracked C++ file against .clang-format; names each file that
# differs and exits non-zero if any does. Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -d '' files < <(git ls-files -z '*.cpp' '*.h' '*.hpp')
# One run over all files; each difference is reported as FILE:LINE:COL: error: ...
mapfile -t unformatted < <(clang-format --dry-run -Werror "${files[@]}" 2>&1 |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if ((${#unformatted[@]})); then
    printf 'not formatted: %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "${#files[@]} files formatted"
