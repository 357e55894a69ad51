#!/usr/bin/env bash
# Usage: [RUNS=N] bench-console.sh [PBO_EXE...]
# Benchmark, not a test. Times `pbo list` of an archive of 10,000 entries under
# Wine for each PBO_EXE given (by default build/win64/pbo/pbo.exe): into a file,
# into NUL, and into a console (a pseudo-terminal, through script(1), on which
# Wine gives the program a console), each the best of RUNS runs (3; a build that
# writes a character a call takes minutes a run on the console). The cost of
# starting cmd (for NUL) and of an empty run is printed beside them, to subtract.
# Goal: NUL and the console within a second or so of the file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/win64/wineprefix}"
source "$root/tools/wine-env.sh"
"$root/tools/wine-prefix.sh" start
wine=/usr/lib/wine/wine64
work="$root/build/bench-console"
programs=()
for exe in "${@:-$root/build/win64/pbo/pbo.exe}"; do
    [[ -f "$exe" ]] || { echo "bench-console.sh: no program $exe" >&2; exit 2; }
    programs+=("$(realpath "$exe")")
done
mkdir -p "$work" && cd "$work"

if [[ ! -f many.pbo ]]; then
    rm -rf many && mkdir many
    for i in $(seq -w 1 10000); do : >"many/entry-$i.txt"; done
    "$wine" "${programs[0]}" pack -q many many.pbo </dev/null >/dev/null 2>&1
fi

# best_of COMMAND...: the shortest of RUNS runs, in seconds.
best_of() {
    local best="" start end took
    for _ in $(seq 1 "${RUNS:-3}"); do
        start=$(date +%s.%N)
        "$@" </dev/null >/dev/null 2>&1 || true
        end=$(date +%s.%N)
        took=$(echo "$end - $start" | bc)
        [[ -z "$best" ]] || (($(echo "$took < $best" | bc))) || continue
        best=$took
    done
    printf '%6.2f s' "$best"
}
into_file() { "$wine" "$1" list many.pbo >list.txt; }
into_nul() { "$wine" cmd /c "Z:${1//\//\\} list many.pbo > NUL"; }
into_console() { script -qec "$wine $1 list many.pbo" /dev/null; }
empty_cmd() { "$wine" cmd /c exit; }
empty_run() { "$wine" "$1" --version >/dev/null; }

echo "pbo list of 10,000 entries under Wine (best of ${RUNS:-3})"
for exe in "${programs[@]}"; do
    echo "$exe"
    echo "  file    $(best_of into_file "$exe")   (an empty run: $(best_of empty_run "$exe"))"
    echo "  NUL     $(best_of into_nul "$exe")   (cmd alone: $(best_of empty_cmd))"
    echo "  console $(best_of into_console "$exe")"
done
