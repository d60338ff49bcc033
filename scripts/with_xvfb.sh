#!/usr/bin/env bash
# Runs a command with a private X server: Xvfb on a display number it picks itself (-displayfd, so
# that servers started side by side never race for one), 1920x1200x24, -noreset (so the
# window-manager atoms the editor tests create stay for the whole run). DISPLAY is exported to the
# command; the server is stopped by its PID when the command ends, also on failure or
# interruption. The command's exit status is returned.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
    echo "with_xvfb.sh: Xvfb is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi

display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -noreset -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT INT TERM

# Xvfb writes the display number, then a newline, once it accepts connections.
display=""
for _ in $(seq 1 200); do
    if [ "$(wc -l < "$display_file")" -ge 1 ]; then
        display="$(head -n 1 "$display_file")"
        break
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "with_xvfb.sh: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.05
done
if [ -z "$display" ]; then
    echo "with_xvfb.sh: Xvfb named no display within 10 s" >&2
    exit 1
fi

export DISPLAY=":${display}"
"$@"
