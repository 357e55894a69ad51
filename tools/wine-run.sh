#!/usr/bin/env bash
# Usage: wine-run.sh PROGRAM.exe [ARGS...]
# Runs a Windows program, 64-bit or 32-bit, under Wine in the project's private
# prefix (build/win64/wineprefix unless WINEPREFIX is set), booting it on first
# use. Wine's debugger is off (wine-env.sh). The open-file dialog makes Wine print
# "Read access denied for device L"\??\Z:\"" (it cannot read the volume label of
# the root folder, which drive Z: shows); those lines are harmless and left out of
# what reaches a terminal. Output sent to a file or a pipe is passed on whole and
# at once, so that a caller reading it right after the program ends sees all of it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/win64/wineprefix}"
source "$root/tools/wine-env.sh"
"$root/tools/wine-prefix.sh" >/dev/null 2>&1 </dev/null
if [[ -t 2 ]]; then
    exec /usr/lib/wine/wine64 "$@" 2> >(grep -av --line-buffered 'Read access denied for device' >&2)
fi
exec /usr/lib/wine/wine64 "$@"
