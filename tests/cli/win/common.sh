# Sourced by every tests/cli/win/*_test.sh: the Windows build of pbo under Wine.
# Usage of a script: NAME_test.sh PBO_EXE WORK_DIR [NATIVE_PBO]
# Sets exe, work, native and root, starts in an empty WORK_DIR, and gives:
#   win ARGS...   runs the tool, its output in out.txt and err.txt; its exit code
#   run ARGS...   the same, never failing the script; the exit code kept in $code
#   fail MESSAGE  names what failed and the last exit code, shows the output, exits 1
#   listing DIR   every file under DIR with its size, time and contents' digest
set -euo pipefail
exe="$(realpath "$1")"
work="$(realpath -m "$2")"
native="${3:-}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
# Output to files, never a pipe: Wine's services would keep a pipe open.
# The last command's exit code is kept for fail(): a Wine process that dies leaves
# nothing in its files, and then the code is all there is to go on.
last_code=0
win() {
    last_code=0
    "$root/tools/wine-run.sh" "$exe" "$@" </dev/null >out.txt 2>err.txt || last_code=$?
    return "$last_code"
}
run() {
    code=0
    win "$@" || code=$?
}
fail() {
    echo "FAILED: $* (the last command exited $last_code)" >&2
    cat out.txt err.txt >&2 2>/dev/null || true
    exit 1
}
listing() { (cd "$1" && find . -type f -printf '%P %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }

rm -rf "$work" && mkdir -p "$work" && cd "$work"
