#!/usr/bin/env bash
# Usage: run-demo.sh [--win64] [ADDON_DIR] [MEGABYTES]
# The main job on a fresh Debian machine: installs what is missing, builds the
# 32-bit release of the patcher and its library (or, with --win64, the x86-64
# twin) and the native pbo tool, makes a demo add-on with
# the five archives in ADDON_DIR (./demo/AddOn by default; about MEGABYTES of
# content, 100 by default, packed from generated trees), and starts the patcher
# under Wine in its own prefix (build/demo-wineprefix).
# With a display ($DISPLAY set) you work the patcher yourself: press "Apply
# patch" and point each open-file dialog at the archive of that name in ADDON_DIR.
# Without one, the whole patch runs by itself on a virtual display: the end-to-end
# driver answers the dialogs, then prints the statuses, each archive's result,
# the time, and where the screenshots are.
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
    tools/wine-run.sh "$patcher"
    tools/wine-prefix.sh stop
    exit 0
fi

echo "== no display: the patch runs by itself on a virtual display"
output="$build_root/demo-output"
mkdir -p "$output"
tools/wine-prefix.sh stop
rc=0
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    tools/wine-prefix.sh start
    tools/wine-run.sh "$1" demo_run --patcher "$2" --manifest resources/patch_manifest.txt \
        --output "$3" --addon "$4" --limit-seconds 1800 </dev/null; rc=$?
    tools/wine-prefix.sh stop
    exit $rc' _ "$win/tests/app/patch_run_driver.exe" "$patcher" "$output" "$addon" || rc=$?
echo "screenshots (BMP): $output/demo_run/{before,during,after}.bmp"
exit $rc
