#!/usr/bin/env bash
# Usage: wine-run.sh PROGRAM.exe [ARGS...]
# Runs a 64-bit Windows program under Wine in the project's private prefix
# (build/win64/wineprefix unless WINEPREFIX is set), booting it on first use.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/win64/wineprefix}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
"$root/tools/wine-prefix.sh" >/dev/null 2>&1 </dev/null
exec /usr/lib/wine/wine64 "$@"
