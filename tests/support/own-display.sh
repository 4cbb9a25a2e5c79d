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
# The leak checker's tracer has been seen to crash inside the sanitizer runtime itself, after the
# test passed, while it scans the GL driver's thread-local ranges at exit ("Tracer caught signal
# 11"). It comes in bursts when the machine is loaded, so one rerun straight after can meet it
# again. That fault is the runtime's, not the test's: only then is the test run again, leak check
# and all, up to three more times, a moment later each time. Any other failure stands as it is.
# No session bus: without this the D-Bus library forks from the many-threaded test process to
# autolaunch one on the X display, and under the sanitizers such a child can hang on a lock another
# thread held at the fork, leaving the test waiting for it until its timeout.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-disabled:}"
err=$(mktemp)
trap 'stop; rm -f "$err"' EXIT
DISPLAY=":$number" "$@" 2>"$err"
status=$?
cat "$err" >&2
tracer_crashed() {
    [ "$status" -ne 0 ] && grep -q "Tracer caught signal" "$err" &&
        grep -q "LeakSanitizer has encountered a fatal error" "$err"
}
for attempt in 1 2 3; do
    tracer_crashed || break
    echo "own-display: the leak checker's tracer crashed at exit; running the test again ($attempt of 3)" >&2
    sleep "$attempt"
    DISPLAY=":$number" "$@" 2>"$err"
    status=$?
    cat "$err" >&2
done
exit "$status"
