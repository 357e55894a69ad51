#!/usr/bin/env bash
# Usage: bench-codec.sh [benchmark options, e.g. --benchmark_filter=Encode]
#        bench-codec.sh corpus [FILES [MEGABYTES]] [--svg PATH]
#
# Without `corpus`: builds codec_bench in the native preset and runs it pinned to
# one core; prints the median of each measurement and a table of encoder,
# literal-scan and decoder speeds per class of input.
#
# With `corpus`: generates a folder shaped like an add-on's source tree (default
# 5061 files, 228 MB; the same every time) and times, in one run on the same files,
# `pbo pack` (one thread per processor), `pbo pack --jobs 1`, `pbo unpack` and
# `pbo verify` beside tar with gzip -6, zstd -3 and lz4, compressing and
# decompressing. Prints wall-clock MB/s of content (median of three runs) and the
# output sizes, checks that the one-thread and many-thread archives are the same,
# and writes the table as an SVG bar chart (default build/native/bench-corpus.svg).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [[ "${1:-}" != corpus ]]; then
    cmake --preset native >/dev/null
    cmake --build --preset native --target codec_bench -j 2
    pin=()
    if command -v taskset >/dev/null 2>&1; then pin=(taskset -c 0); fi
    exec "${pin[@]}" build/native/bench/codec_bench "$@"
fi
shift

files=5061
megabytes=228
svg="$root/build/native/bench-corpus.svg"
positional=()
while (($#)); do
    case "$1" in
        --svg) svg="$(realpath -m "$2")"; shift 2 ;;
        *) positional+=("$1"); shift ;;
    esac
done
((${#positional[@]} > 0)) && files="${positional[0]}"
((${#positional[@]} > 1)) && megabytes="${positional[1]}"

cmake --preset native >/dev/null
cmake --build --preset native --target pbo make_bench_tree -j 2 >/dev/null
pbo="$root/build/native/pbo/pbo"

# zstd and lz4 are compared against when present; installed when we may.
for tool in zstd lz4; do
    if ! command -v "$tool" >/dev/null 2>&1 && [[ $(id -u) -eq 0 ]] &&
        command -v apt-get >/dev/null 2>&1; then
        apt-get install -y -qq "$tool" >/dev/null 2>&1 || true
    fi
done

work="$root/build/native/bench-corpus"
tree="$work/tree"
if [[ "$(cat "$work/shape" 2>/dev/null)" != "$files $megabytes" ]]; then
    rm -rf "$work"
    mkdir -p "$work"
    "$root/build/native/bench/make_bench_tree" "$tree" "$files" "$megabytes" >/dev/null
    echo "$files $megabytes" >"$work/shape"
fi
content=$(find "$tree" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
out="$work/out"
tar -cf /dev/null -C "$work" tree  # into the page cache before the first timing

# Median wall time of three runs of "$@" (run by bash -c), in seconds; `before`
# runs untimed ahead of each.
before=":"
median_seconds() {
    local times=()
    for _ in 1 2 3; do
        bash -c "$before"
        local start end
        start=$(date +%s%N)
        bash -c "$1"
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 2p | awk '{printf "%.3f", $1 / 1e6}'
}

rows=()  # "group|label|seconds|bytes out"
add_row() { rows+=("$1|$2|$3|$4"); }
size_of() { stat -c %s "$1"; }
clean_out="rm -rf '$out' && mkdir -p '$out'"

cpus=$(nproc)
before=":"
t=$(median_seconds "'$pbo' --quiet pack '$tree' '$work/many.pbo'")
add_row compress "pbo pack ($cpus threads)" "$t" "$(size_of "$work/many.pbo")"
t=$(median_seconds "'$pbo' --quiet pack --jobs 1 '$tree' '$work/one.pbo'")
add_row compress "pbo pack --jobs 1" "$t" "$(size_of "$work/one.pbo")"
if ! cmp -s "$work/many.pbo" "$work/one.pbo"; then
    echo "bench-codec.sh: the one-thread and many-thread archives differ" >&2
    exit 1
fi
t=$(median_seconds "tar -cf - -C '$work' tree | gzip -6 > '$work/tree.tar.gz'")
add_row compress "tar + gzip -6" "$t" "$(size_of "$work/tree.tar.gz")"
if command -v zstd >/dev/null; then
    t=$(median_seconds "tar -cf - -C '$work' tree | zstd -q -3 > '$work/tree.tar.zst'")
    add_row compress "tar + zstd -3" "$t" "$(size_of "$work/tree.tar.zst")"
fi
if command -v lz4 >/dev/null; then
    t=$(median_seconds "tar -cf - -C '$work' tree | lz4 -q > '$work/tree.tar.lz4'")
    add_row compress "tar + lz4" "$t" "$(size_of "$work/tree.tar.lz4")"
fi

before="$clean_out"
t=$(median_seconds "'$pbo' --quiet unpack '$work/many.pbo' '$out'")
add_row expand "pbo unpack" "$t" "$content"
before=":"
t=$(median_seconds "'$pbo' --quiet verify '$work/many.pbo' >/dev/null")
add_row expand "pbo verify (no files written)" "$t" "$content"
before="$clean_out"
t=$(median_seconds "gzip -dc '$work/tree.tar.gz' | tar -xf - -C '$out'")
add_row expand "gzip -d + tar" "$t" "$content"
if command -v zstd >/dev/null; then
    t=$(median_seconds "zstd -q -dc '$work/tree.tar.zst' | tar -xf - -C '$out'")
    add_row expand "zstd -d + tar" "$t" "$content"
    before=":"
    t=$(median_seconds "zstd -q -dc '$work/tree.tar.zst' >/dev/null")
    add_row expand "zstd -d (no files written)" "$t" "$content"
    before="$clean_out"
fi
if command -v lz4 >/dev/null; then
    t=$(median_seconds "lz4 -q -dc '$work/tree.tar.lz4' | tar -xf - -C '$out'")
    add_row expand "lz4 -d + tar" "$t" "$content"
fi
rm -rf "$out"

printf '\n%s files, %.1f MB of content, %s processors; wall time, median of 3\n' \
    "$(find "$tree" -type f | wc -l)" "$(awk -v c="$content" 'BEGIN {print c / 1e6}')" "$cpus"
printf '%-32s %10s %10s %14s %8s\n' "" seconds "MB/s" "archive bytes" ratio
for row in "${rows[@]}"; do
    IFS='|' read -r group label seconds bytes <<<"$row"
    awk -v l="$label" -v s="$seconds" -v b="$bytes" -v c="$content" -v g="$group" 'BEGIN {
        if (g == "compress")
            printf "%-32s %10.2f %10.1f %14d %8.3f\n", l, s, c / 1e6 / s, b, b / c
        else
            printf "%-32s %10.2f %10.1f %14s %8s\n", l, s, c / 1e6 / s, "", ""
    }'
done

# The same table as a bar chart: MB/s of content, one bar per row.
mkdir -p "$(dirname "$svg")"
printf '%s\n' "${rows[@]}" | awk -F'|' -v c="$content" -v title="$(find "$tree" -type f | wc -l) files, $(awk -v c="$content" 'BEGIN {printf "%.0f", c / 1e6}') MB, $cpus processors: MB/s of content, wall time" '
    { group[NR] = $1; label[NR] = $2; rate[NR] = c / 1e6 / $3; bytes[NR] = $4
      if (rate[NR] > top) top = rate[NR] }
    END {
        bar = 22; left = 230; width = 420; height = 40 + NR * bar + 30
        printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" font-family=\"sans-serif\" font-size=\"12\">\n", left + width + 150, height
        printf "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
        printf "<text x=\"10\" y=\"20\" font-weight=\"bold\">%s</text>\n", title
        y = 36
        for (i = 1; i <= NR; i++) {
            if (i > 1 && group[i] != group[i - 1]) y += 12
            w = rate[i] / top * width
            colour = label[i] ~ /^pbo/ ? (group[i] == "compress" ? "#2b6cb0" : "#2f855a") : "#a0aec0"
            printf "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n", left - 8, y + 15, label[i]
            printf "<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"%s\"/>\n", left, y + 3, w, bar - 6, colour
            note = group[i] == "compress" ? sprintf("%.0f MB/s, %.1f%% of size", rate[i], bytes[i] / c * 100) : sprintf("%.0f MB/s", rate[i])
            printf "<text x=\"%.1f\" y=\"%d\">%s</text>\n", left + w + 6, y + 15, note
            y += bar
        }
        printf "</svg>\n"
    }' >"$svg"
echo "chart: $svg"
