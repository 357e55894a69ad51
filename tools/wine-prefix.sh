#!/usr/bin/env bash
# Usage: wine-prefix.sh [start|stop]
# start (default): makes the private Wine prefix once (build/win64/wineprefix unless
# WINEPREFIX is set), starts its background services with their output sent away
# (a pipe they inherit would keep a reader waiting), and keeps the server alive.
# stop: ends the prefix's server and every program in it.
# Wine's debugger is off (wine-env.sh): a program that crashes ends at once
# instead of waiting on a debugger's window that nobody sees.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/win64/wineprefix}"
source "$root/tools/wine-env.sh"
source "$root/tools/deadline.sh"
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver

if [[ "${1:-start}" == stop ]]; then
    with_deadline 60 "the Wine server of $WINEPREFIX to end" "$server" -k 2>/dev/null || true
    exit 0
fi

mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock -w 900 9 || {
    echo "wine-prefix.sh: gave up after 900 s waiting for the lock $WINEPREFIX.lock (another script is setting the prefix up)" >&2
    exit 1
}
# Wine's services outlive the commands that start them: none may inherit the
# lock (descriptor 9) or a caller's pipe.
if [[ ! -f "$WINEPREFIX/.ready" ]]; then
    with_deadline 300 "the new prefix $WINEPREFIX to boot" \
        "$wine" wineboot -i >/dev/null 2>&1 </dev/null 9>&- || true
    with_deadline 120 "the Wine server to finish booting $WINEPREFIX" "$server" -w 9>&-
    # Without a window manager every closing window costs two seconds unless
    # Wine manages (and draws) the windows itself.
    with_deadline 120 "Wine's reg to set the window management of $WINEPREFIX" \
        "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null 9>&-
    with_deadline 120 "the Wine server to write the registry of $WINEPREFIX" "$server" -w 9>&-
    touch "$WINEPREFIX/.ready"
fi
"$server" -p 60 >/dev/null 2>&1 </dev/null 9>&- || true
with_deadline 120 "Wine's services in $WINEPREFIX to start" \
    "$wine" cmd /c exit >/dev/null 2>&1 </dev/null 9>&- || true
