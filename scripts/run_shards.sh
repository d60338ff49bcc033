#!/usr/bin/env bash
# Runs a GoogleTest program as N shards side by side (GoogleTest's own sharding), each in a process
# of its own under a private X server (scripts/with_xvfb.sh), and prints each shard's output after
# all have ended. Fails if any shard fails. The editor cases wait on the window far more than they
# compute, so shards side by side end well before one process running them all in turn.
# Usage: scripts/run_shards.sh N command [arguments...]
set -uo pipefail

shards="$1"; shift
here="$(cd "$(dirname "$0")" && pwd)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

pids=()
for ((i = 0; i < shards; ++i)); do
    GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" "$here/with_xvfb.sh" "$@" >"$logs/$i.log" 2>&1 &
    pids+=("$!")
done

status=0
failed=()
for ((i = 0; i < shards; ++i)); do
    failed[$i]=0
    if ! wait "${pids[$i]}"; then
        status=1
        failed[$i]=1
    fi
done
for ((i = 0; i < shards; ++i)); do
    echo "== shard $((i + 1)) of $shards"
    cat "$logs/$i.log"
done
# The failing shards and their cases last, where a reader of the output looks first.
if [ "$status" != 0 ]; then
    echo "== failed:"
    for ((i = 0; i < shards; ++i)); do
        if [ "${failed[$i]:-0}" != 0 ]; then
            { echo "== shard $((i + 1)) of $shards"; cat "$logs/$i.log"; } > "$logs/summary.log"
            "$here/failure_summary.sh" "$logs/summary.log"
        fi
    done
fi
exit "$status"
