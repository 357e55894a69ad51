#!/usr/bin/env bash
# Usage: wine-prefix.sh [start|stop]
# start (default): makes the private Wine prefix once (build/win64/wineprefix unless
# WINEPREFIX is set), starts its background services with their output sent away
# (a pipe they inherit would keep a reader waiting), and keeps the server alive.
# stop: ends the prefix's server and every program in it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/win64/wineprefix}"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver

if [[ "${1:-start}" == stop ]]; then
    "$server" -k 2>/dev/null || true
    exit 0
fi

mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
# Wine's services outlive the commands that start them: none may inherit the
# lock (descriptor 9) or a caller's pipe.
if [[ ! -f "$WINEPREFIX/.ready" ]]; then
    "$wine" wineboot -i >/dev/null 2>&1 </dev/null 9>&- || true
    "$server" -w 9>&-
    # Without a window manager every closing window costs two seconds unless
    # Wine manages (and draws) the windows itself.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null 9>&-
    "$server" -w 9>&-
    touch "$WINEPREFIX/.ready"
fi
"$server" -p 60 >/dev/null 2>&1 </dev/null 9>&- || true
"$wine" cmd /c exit >/dev/null 2>&1 </dev/null 9>&- || true
