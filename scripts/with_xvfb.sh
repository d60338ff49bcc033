#!/usr/bin/env bash
# Runs a command with a private X server: Xvfb on the first free display number from 99 up,
# 1920x1200x24, -noreset (so the window-manager atoms the editor tests create stay for the whole
# run). Servers started side by side may reach for the same number: one that cannot take it exits,
# and the next number is tried. Low numbers stay free: a program without DISPLAY may connect to
# :0 on its own, and must never meet a server that goes away under it. DISPLAY is exported to the
# command; the server is stopped by its PID when the command ends, also on failure or
# interruption. The command's exit status is returned.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
    echo "with_xvfb.sh: Xvfb is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi

xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }' EXIT INT TERM

display=99
started=0
for _ in $(seq 1 50); do
    while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
        display=$((display + 1))
    done
    Xvfb ":${display}" -screen 0 1920x1200x24 -noreset -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            break
        fi
        # The socket is there and the lock names this server: the number is ours.
        if [ -e "/tmp/.X11-unix/X${display}" ] && [ "$(tr -d ' \n' < "/tmp/.X${display}-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
            started=1
            break
        fi
        sleep 0.05
    done
    [ "$started" = 1 ] && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    display=$((display + 1))
done
if [ "$started" != 1 ]; then
    echo "with_xvfb.sh: Xvfb did not start" >&2
    exit 1
fi

export DISPLAY=":${display}"
"$@"
