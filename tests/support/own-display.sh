#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: Xvfb picks a free display number itself
# (-displayfd), so any number of desktop tests run side by side, none taking focus or the pointer
# from another, and no test depends on a display left over from an earlier one. The display stops
# when the command ends. Without Xvfb the command runs on whatever display it was given.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
    exec "$@"
fi
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null; }
xvfb_pid=$XVFB_PID
stop() {
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
}
trap stop EXIT
trap 'exit 143' TERM INT
if ! read -r -t 60 -u "${XVFB[0]}" number; then
    echo "own-display: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
