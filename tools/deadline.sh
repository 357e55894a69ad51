# Usage: source tools/deadline.sh; with_deadline SECONDS WHAT COMMAND [ARGS...]
# Runs COMMAND, ending it (TERM, then KILL ten seconds later) when it has not
# finished within SECONDS; then says on stderr what was being waited for and
# returns 124. Otherwise returns COMMAND's own exit code. Every wait of the
# scripts goes through it, so that no script waits forever.
with_deadline() {
    local seconds="$1" what="$2"
    shift 2
    local rc=0
    timeout --kill-after=10 "$seconds" "$@" || rc=$?
    if ((rc == 124 || rc == 137)); then
        echo "$(basename "$0"): gave up after $seconds s waiting for $what" >&2
        return 124
    fi
    return "$rc"
}
