#!/usr/bin/env bash
# Runs a command with a private X server: Xvfb on the first free display number, 1920x1200x24,
# -noreset (so the window-manager atoms the editor tests create stay for the whole run). DISPLAY
# is exported to the command; the server is stopped by its PID when the command ends, also on
# failure or interruption. The command's exit status is returned.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
    echo "with_xvfb.sh: Xvfb is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi

display=99
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
    display=$((display + 1))
done

Xvfb ":${display}" -screen 0 1920x1200x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true' EXIT INT TERM

for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X${display}" ] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "with_xvfb.sh: Xvfb :${display} did not start" >&2
        exit 1
    fi
    sleep 0.05
done

export DISPLAY=":${display}"
"$@"
