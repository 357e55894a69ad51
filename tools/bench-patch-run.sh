#!/usr/bin/env bash
# Usage: bench-patch-run.sh [--win64] [MEGABYTES]
# Benchmark, not a test. Times the whole patch run on the demo add-on (about
# MEGABYTES of content, 100 by default) under Wine, driven on a virtual display,
# from "Apply patch" to "Status: Done"; then unpacks and packs the same five
# archives straight through kvr_ex.dll in one process with no window, and once
# more with a visible window holding the patcher's progress bar and label, on a
# virtual display; prints the three times and two ratios. Goals: the patch run at
# most 1.5 times the library alone, the library with visible controls at most 1.2
# times the library with none.
# Measures the 32-bit release, or with --win64 the x86-64 twin. Honours BUILD_ROOT,
# WIN_BUILD and NATIVE_BUILD as run-demo.sh does.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
preset=win32
demo_flags=()
if [[ "${1:-}" == --win64 ]]; then
    preset=win64
    demo_flags=(--win64)
    shift
fi
megabytes="${1:-100}"
build_root="$(realpath -m "${BUILD_ROOT:-build}")"
win="$(realpath -m "${WIN_BUILD:-$build_root/$preset}")"
bench="$build_root/bench-patch-run-$preset"
mkdir -p "$bench"
source tools/deadline.sh

# Output goes to files: a reader of a pipe from Wine can wait on its services.
env -u DISPLAY WIN_BUILD="$win" tools/run-demo.sh "${demo_flags[@]}" "$bench/AddOn" "$megabytes" >"$bench/patch-run.log" 2>&1 || {
    cat "$bench/patch-run.log"
    echo "the patch run failed"
    exit 1
}
patch_seconds="$(sed -n 's/^patch run: \([0-9.]*\) s.*/\1/p' "$bench/patch-run.log")"

cmake --build "$win" --target library_round_trip kvr_ex >/dev/null
export WINEPREFIX="$build_root/demo-wineprefix"
rm -rf "$bench/library"
with_deadline 1800 "the library round trip under Wine" tools/wine-run.sh "$win/demo/library_round_trip.exe" "$win/codec/win/kvr_ex.dll" \
    "$(dirname "$bench/AddOn")/pristine-${megabytes}MB" "$bench/library" \
    >"$bench/library.log" 2>&1 </dev/null || {
    cat "$bench/library.log"
    echo "the library round trip failed"
    exit 1
}
tools/wine-prefix.sh stop
library_seconds="$(sed -n 's/^library round trip: \([0-9.]*\) s.*/\1/p' "$bench/library.log")"

# The same with the controls on screen: a virtual display, the prefix's services
# started on it.
rm -rf "$bench/library-controls"
with_deadline 1800 "the library round trip with visible controls" \
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    tools/wine-prefix.sh start
    tools/wine-run.sh "$@"; rc=$?
    tools/wine-prefix.sh stop
    exit $rc' _ "$win/demo/library_round_trip.exe" --controls "$win/codec/win/kvr_ex.dll" \
    "$(dirname "$bench/AddOn")/pristine-${megabytes}MB" "$bench/library-controls" \
    >"$bench/library-controls.log" 2>&1 </dev/null || {
    cat "$bench/library-controls.log"
    echo "the library round trip with visible controls failed"
    exit 1
}
controls_seconds="$(sed -n 's/^library round trip: \([0-9.]*\) s.*/\1/p' "$bench/library-controls.log")"

grep -aE '^(Status|  \[)' "$bench/patch-run.log" | sed 's/^/  /' || true
echo "library alone:"
grep -E '^(WRM|library)' "$bench/library.log" | sed 's/^/  /'
echo "library with visible controls:"
grep -E '^(WRM|library|controls)' "$bench/library-controls.log" | sed 's/^/  /'
awk -v preset="$preset" -v p="$patch_seconds" -v l="$library_seconds" -v c="$controls_seconds" \
    -v mb="$megabytes" 'BEGIN {
    printf "demo add-on: about %s MB of content in five archives; %s build\n", mb, preset
    printf "patch run under Wine (click to Done):   %8.2f s\n", p
    printf "library alone (unpack + pack, 1 proc):  %8.2f s\n", l
    printf "library with visible controls:          %8.2f s\n", c
    printf "patch run / library: %.2f (goal: at most 1.5) %s\n", p / l, (p / l <= 1.5 ? "met" : "NOT met")
    printf "visible controls / none: %.2f (goal: at most 1.2) %s\n", c / l, (c / l <= 1.2 ? "met" : "NOT met")
}'
