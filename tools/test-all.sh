#!/usr/bin/env bash
# Usage: test-all.sh
# Installs what is missing, then runs every stage even when an earlier one fails:
#   format   the tracked C++ files against .clang-format
#   native   the portable core, pbo and their tests on Linux
#   win64    the x86-64 Windows build, its tests under Wine on a virtual display
#   win32    the 32-bit release build (the product) and the same tests under 32-bit
#            Wine through qemu-user; skipped, loudly and with the reason, where this
#            machine cannot run 32-bit Windows programs
#   exports  the export table of the 32-bit kvr_ex.dll
#   binaries the hardening of the 32-bit release's three binaries: ASLR, DEP,
#            terminal-server awareness, relocations, stack protector, fortified
#            compiles, KnownDLL-only import tables (tools/check-binaries.sh)
#   signing  the release built signed with a throwaway certificate, in
#            build/win32-signed: signatures verified, two builds byte-identical
#            (tools/check-signing.sh)
#   package  the release zip (the package target of the win32 build): its four
#            files and the checksums in its SHA256SUMS
#   fuzz     each fuzz target replays its committed inputs, then runs a fixed number
#            of executions from a fixed seed
# Ends with one table (tests passed, failed and skipped, and the time of each stage)
# and exits non-zero on any failure.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
started=$SECONDS
source tools/deadline.sh

tools/install-deps.sh || echo "test-all: install-deps.sh failed; going on with what is here" >&2
jobs="$(nproc)"

rows=()
status=0
# add_row STAGE PASSED FAILED SKIPPED SECONDS [NOTE]
add_row() {
    rows+=("$(printf '%-8s %7s %7s %8s %8s  %s' "$1" "$2" "$3" "$4" "$(format_time "$5")" "${6:-}")")
    (($3 == 0)) || status=1
}
format_time() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
banner() { printf '\n==== %s ====\n' "$*"; }

# Counts passed, failed and skipped tests in a CTest JUnit file.
junit_counts() {
    python3 - "$1" <<'EOF'
import sys, xml.etree.ElementTree as ET
passed = failed = skipped = 0
try:
    cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
except (OSError, ET.ParseError):
    cases = []
for case in cases:
    if case.find("failure") is not None or case.get("status") == "fail":
        failed += 1
    elif case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
        skipped += 1
    else:
        passed += 1
print(passed, failed, skipped)
EOF
}

# build_preset PRESET [CONFIGURE-ARGS...]: configures and builds; false when either
# step fails.
build_preset() {
    local preset="$1"
    shift
    cmake --preset "$preset" "$@" >/dev/null && cmake --build --preset "$preset" -j "$jobs"
}

# ctest_stage PRESET [COMMAND-PREFIX...]: runs the preset's tests and adds its row.
ctest_stage() {
    local preset="$1" t0=$2
    shift 2
    local junit="$root/build/$preset/test-results.xml"
    rm -f "$junit"
    "$@" ctest --preset "$preset" -j "$jobs" --output-on-failure --output-junit "$junit"
    local counts
    read -r -a counts <<<"$(junit_counts "$junit")"
    local note=""
    if ((counts[0] + counts[1] + counts[2] == 0)); then
        counts[1]=1
        note="no test results"
    fi
    add_row "$preset" "${counts[0]}" "${counts[1]}" "${counts[2]}" $((SECONDS - t0)) "$note"
}

# Runs a preset's Windows tests on one virtual display, with the prefix's Wine server
# and services started on it and ended with it, Wine's debugger off (wine-env.sh),
# and a deadline on the whole session (WINE_SESSION_LIMIT seconds, 5400 by default)
# besides each test's own.
wine_session() {
    local prefix="$1" rc=0
    shift
    WINEPREFIX="$prefix" tools/wine-prefix.sh stop
    (
        export WINEPREFIX="$prefix"
        source tools/wine-env.sh
        with_deadline "${WINE_SESSION_LIMIT:-5400}" "the Windows tests on the virtual display" \
            xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
            tools/wine-prefix.sh start
            "$@"; rc=$?
            tools/wine-prefix.sh stop
            exit $rc' _ "$@"
    ) || rc=$?
    ((rc != 124)) || WINEPREFIX="$prefix" tools/wine-prefix.sh stop
    return "$rc"
}

# Why this machine cannot run 32-bit Windows programs; empty when it can.
win32_blocker() {
    dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed" ||
        { echo "wine32:i386 is not installed"; return; }
    local entry=/proc/sys/fs/binfmt_misc/qemu-i386
    [[ -f /proc/sys/fs/binfmt_misc/register ]] || { echo "binfmt_misc is not mounted"; return; }
    [[ -f "$entry" ]] && grep -qx enabled "$entry" ||
        { echo "no qemu-i386 handler is registered with binfmt_misc"; return; }
}

banner format
t0=$SECONDS
if tools/check-format.sh; then
    add_row format 1 0 0 $((SECONDS - t0))
else
    add_row format 0 1 0 $((SECONDS - t0)) "run clang-format -i on the files named"
fi

banner native
t0=$SECONDS
if build_preset native; then
    ctest_stage native "$t0"
else
    add_row native 0 1 0 $((SECONDS - t0)) "build failed"
fi

banner win64
t0=$SECONDS
# The Windows build's round trip across the two builds uses the native stage's pbo.
if build_preset win64 -DPBO_NATIVE_TOOL="$root/build/native/pbo/pbo"; then
    ctest_stage win64 "$t0" wine_session "$root/build/win64/wineprefix"
else
    add_row win64 0 1 0 $((SECONDS - t0)) "build failed"
fi

banner win32
t0=$SECONDS
win32_built=0
build_preset win32 -DPBO_NATIVE_TOOL="$root/build/native/pbo/pbo" && win32_built=1
blocker="$(win32_blocker)"
if ((!win32_built)); then
    add_row win32 0 1 0 $((SECONDS - t0)) "build failed"
elif [[ -n "$blocker" ]]; then
    printf '\n!!!! win32 stage SKIPPED: %s.\n!!!! The 32-bit release is built but its tests did not run on this machine.\n\n' \
        "$blocker" >&2
    add_row win32 0 0 "all" $((SECONDS - t0)) "SKIPPED: $blocker"
else
    ctest_stage win32 "$t0" wine_session "$root/build/win32/wineprefix"
fi

banner exports
t0=$SECONDS
if ((win32_built)) && tools/check-exports.sh build/win32/codec/win/kvr_ex.dll; then
    add_row exports 1 0 0 $((SECONDS - t0))
else
    add_row exports 0 1 0 $((SECONDS - t0))
fi

banner binaries
t0=$SECONDS
if ((win32_built)) && tools/check-binaries.sh build/win32/compile_commands.json \
    build/win32/app/PboPatcher.exe build/win32/pbo/pbo.exe build/win32/codec/win/kvr_ex.dll; then
    add_row binaries 1 0 0 $((SECONDS - t0))
else
    add_row binaries 0 1 0 $((SECONDS - t0))
fi

banner signing
t0=$SECONDS
if JOBS="$jobs" tools/check-signing.sh build/win32-signed; then
    add_row signing 1 0 0 $((SECONDS - t0)) "signatures verified, two builds identical"
else
    add_row signing 0 1 0 $((SECONDS - t0))
fi

banner package
t0=$SECONDS
if ((win32_built)) && cmake --build --preset win32 --target package; then
    add_row package 1 0 0 $((SECONDS - t0)) "contents and SHA256SUMS checked"
else
    add_row package 0 1 0 $((SECONDS - t0))
fi

banner fuzz
t0=$SECONDS
fuzz_log="$root/build/native/fuzz/replay.log"
if [[ -x build/native/fuzz/run-fuzzers.sh ]]; then
    build/native/fuzz/run-fuzzers.sh --replay | tee "$fuzz_log"
    clean=$(grep -c ", no findings$" "$fuzz_log")
    found=$(grep -c "FINDING" "$fuzz_log")
    # Every target the runner knows must report, clean or not.
    expected=$(sed -n 's/.*targets=(\([^)]*\)).*/\1/p' fuzz/run-fuzzers.sh.in | wc -w)
    missing=$((expected - clean - found))
    add_row fuzz "$clean" $((found + (missing > 0 ? missing : 0))) 0 $((SECONDS - t0)) "targets"
else
    add_row fuzz 0 1 0 $((SECONDS - t0)) "fuzz targets not built"
fi

banner summary
printf '%-8s %7s %7s %8s %8s\n' stage passed failed skipped time
printf '%s\n' "${rows[@]}"
echo "total time $(format_time $((SECONDS - started)))"
if ((status)); then
    echo "FAILED"
else
    echo "all tests passed"
fi
exit "$status"
