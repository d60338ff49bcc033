#!/usr/bin/env bash
# Reads the output of a failed stage of the test command and prints, in a few lines, where it
# failed: each failing CTest test (a shard of the unit or host tests, the editor cases, a smoke
# test...), within it the shard of scripts/run_shards.sh, and the GoogleTest cases that failed
# there, or the case a crash or a sanitizer report stopped, or the build step that failed.
# Usage: scripts/failure_summary.sh LOG
set -uo pipefail

log="$1"
[ -f "$log" ] || { echo "   (no output kept)"; exit 0; }

ctest_test=""   # the CTest test whose output is being read
shard=""        # "shard i of N" of scripts/run_shards.sh within it
running=""      # the GoogleTest case started and not yet ended
declare -a found=()

where() {
    local w="$ctest_test"
    [ -n "$shard" ] && w="${w:+$w, }$shard"
    printf '%s' "${w:-the stage itself}"
}
note() {
    local line="   $(where): $1"
    local f
    for f in "${found[@]+"${found[@]}"}"; do [ "$f" = "$line" ] && return; done
    found+=("$line")
}
stopped() {
    if [ -n "$running" ]; then
        note "$running (stopped before it ended: crash, abort or time-out)"
        running=""
    fi
}

# The patterns, kept in variables as bash wants them for [[ =~ ]].
ctest_line='Test +#[0-9]+: ([^ ]+)'
shard_line='^== (shard [0-9]+ of [0-9]+)'
run_line='^\[ RUN +\] (.+)$'
ok_line='^\[ +OK \] '
failed_line='^\[ +FAILED +\] ([^ ,]+)(, where .*)? \([0-9]+ ms\)$'
sanitizer_line='(ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|runtime error:)'
build_line='^FAILED: (.+)$'
ardour_line='^ARDOUR TEST FAILED: (.+)$'

while IFS= read -r line; do
    line="${line%$'\r'}"
    if [[ $line =~ $ctest_line ]]; then
        stopped
        ctest_test="${BASH_REMATCH[1]}"; shard=""
    elif [[ $line =~ $shard_line ]]; then
        stopped
        shard="${BASH_REMATCH[1]}"
    elif [[ $line =~ $run_line ]]; then
        running="${BASH_REMATCH[1]}"
    elif [[ $line =~ $ok_line ]]; then
        running=""
    elif [[ $line =~ $failed_line ]]; then
        note "${BASH_REMATCH[1]}"
        running=""
    elif [[ $line =~ $sanitizer_line ]]; then
        note "${running:-a case} (sanitizer report: ${BASH_REMATCH[1]})"
        running=""
    elif [[ $line =~ $build_line ]]; then
        note "build step failed: ${BASH_REMATCH[1]}"
    elif [[ $line =~ $ardour_line ]]; then
        note "${BASH_REMATCH[1]}"
    fi
done < "$log"
stopped

# CTest's own list names the tests that failed without a case of their own (a time-out, a
# smoke test, the Ardour session).
listed_line='^[[:space:]]*[0-9]+ - ([^ ]+) \((.+)\)$'
while IFS= read -r line; do
    if [[ $line =~ $listed_line ]]; then
        name="${BASH_REMATCH[1]}"
        if ! printf '%s\n' "${found[@]+"${found[@]}"}" | grep -q -- "^   $name[:,]"; then
            found+=("   $name: ${BASH_REMATCH[2]}")
        fi
    fi
done < <(sed -n '/The following tests FAILED:/,$p' "$log")

if [ ${#found[@]} -eq 0 ]; then
    echo "   no failing case named in the output; its last lines:"
    tail -n 15 "$log" | sed 's/^/   | /'
else
    printf '%s\n' "${found[@]}"
fi
