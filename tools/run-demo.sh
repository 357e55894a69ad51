#!/usr/bin/env bash
# Usage: run-demo.sh [--win64] [ADDON_DIR] [MEGABYTES]
# The main job on a fresh Debian machine: installs what is missing, builds the
# 32-bit release of the patcher and its library (or, with --win64, the x86-64
# twin) and the native pbo tool, makes a demo add-on with the five archives in
# ADDON_DIR (build/demo/AddOn by default; about MEGABYTES of content, 100 by
# default, packed from generated trees), and starts the patcher under Wine in its
# own prefix (build/demo-wineprefix), with Wine's debugger off.
# With a display ($DISPLAY set) you work the patcher yourself: press "Apply
# patch" and point each open-file dialog at the archive of that name in ADDON_DIR.
# Without one, the whole patch runs by itself on a virtual display: the end-to-end
# driver answers the dialogs, then prints the statuses, each archive's result and
# the time; the screenshots (PNG) go to build/demo-output/<preset>-<UTC time>/,
# and the last line names the ones written. The run is given up, with a message,
# after DEMO_LIMIT_SECONDS (1800 by default).
# BUILD_ROOT (default ./build) chooses where the builds go; WIN_BUILD and
# NATIVE_BUILD name the two build folders themselves.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
preset=win32
if [[ "${1:-}" == --win64 ]]; then
    preset=win64
    shift
fi
addon="$(realpath -m "${1:-build/demo/AddOn}")"
megabytes="${2:-100}"
build_root="$(realpath -m "${BUILD_ROOT:-build}")"
win="$(realpath -m "${WIN_BUILD:-$build_root/$preset}")"
native="$(realpath -m "${NATIVE_BUILD:-$build_root/native}")"
jobs="$(nproc)"

tools/install-deps.sh

echo "== building ($preset for the Wine run, native for the demo tools)"
cmake --preset "$preset" -B "$win" >/dev/null
cmake --build "$win" -j "$jobs" --target patcher kvr_ex_no_compress patch_run_driver
cmake --preset native -B "$native" >/dev/null
cmake --build "$native" -j "$jobs" --target pbo make_demo_addon

# The generated archives are kept as they came out, so that every run of the
# demo starts again from unpatched archives.
pristine="$(dirname "$addon")/pristine-${megabytes}MB"
if [[ ! -f "$pristine/.complete" ]]; then
    echo "== generating the demo add-on (about $megabytes MB of content)"
    rm -rf "$pristine"
    "$native/demo/make_demo_addon" resources/patch_manifest.txt "$pristine" "$megabytes"
    for archive in "$pristine"/*.pbo; do
        "$native/pbo/pbo" --quiet verify "$archive"
    done
    touch "$pristine/.complete"
fi
rm -rf "$addon"
mkdir -p "$addon"
cp "$pristine"/*.pbo "$addon"/

export WINEPREFIX="$build_root/demo-wineprefix"
patcher="$(ls "$win"/app/*.exe | head -1)"
windows_addon="Z:${addon//\//\\}"

if [[ -n "${DISPLAY:-}" ]]; then
    echo "== starting the patcher on $DISPLAY"
    echo "   press \"Apply patch\" and choose each archive in $windows_addon"
    tools/wine-prefix.sh start
    # Yours to work: no deadline while you do.
    tools/wine-run.sh "$patcher"
    tools/wine-prefix.sh stop
    exit 0
fi

echo "== no display: the patch runs by itself on a virtual display"
limit="${DEMO_LIMIT_SECONDS:-1800}"
output="$build_root/demo-output/$preset-$(date -u +%Y%m%d-%H%M%S)"
mkdir -p "$output"
source tools/deadline.sh
tools/wine-prefix.sh stop
rc=0
# The driver has a watchdog of its own at the limit; this deadline also covers
# Wine's start and end around it. Wine's harmless drive-label lines (wine-run.sh)
# are left out here too when the output goes to a file or a pipe.
exec 3>&1
with_deadline $((limit + 300)) "the patch run on the virtual display" \
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    tools/wine-prefix.sh start
    tools/wine-run.sh "$1" demo_run --patcher "$2" --manifest resources/patch_manifest.txt \
        --output "$3" --addon "$4" --limit-seconds "$5" </dev/null; rc=$?
    tools/wine-prefix.sh stop
    exit $rc' _ "$win/tests/app/patch_run_driver.exe" "$patcher" "$output" "$addon" "$limit" \
    2>&1 1>&3 3>&- | { grep -av --line-buffered 'Read access denied for device' >&2 || true; } ||
    rc=$?
exec 3>&-
((rc != 124)) || tools/wine-prefix.sh stop

shots=()
for name in before during after; do
    bmp="$output/demo_run/$name.bmp"
    [[ -f "$bmp" ]] || continue
    if python3 tools/bmp-to-png.py "$bmp" "$output/$name.png"; then
        shots+=("$name.png")
        rm -f "$bmp"
    fi
done
rmdir "$output/demo_run" 2>/dev/null || true
if ((${#shots[@]})); then
    echo "screenshots: $output/ ${shots[*]}"
else
    echo "screenshots: none written (see $output)"
fi
exit $rc
