#!/usr/bin/env bash
# The game's command line: --help, usage errors (exit 2 with the usage), a profile folder that cannot
# be used (exit 1, after a few frames without a display that show the player the message too), and
# `make run` without a display. None of these open a window on the display.
set -u
app="$1"
makefile_dir="$2"
# The last level is the last of the packaged level files.
last=$(find "$makefile_dir/resources/Levels" -maxdepth 1 -name 'Level_*.json' | wc -l)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
headless=

expect() {
    local code="$1" pattern="$2"
    shift 2
    local out rc
    out="$(${headless:+env -u DISPLAY -u WAYLAND_DISPLAY} "$app" "$@" 2>&1)"
    rc=$?
    if [ "$rc" -ne "$code" ] || ! grep -q -- "$pattern" <<<"$out"; then
        echo "FAIL: quillory $* -> exit $rc (expected $code, output matching '$pattern')"
        echo "$out" | head -5
        failures=$((failures + 1))
    fi
}

expect 0 "scenes: Home, Level, Ingame, Loading" --help
for flag in --profile --scene --level --preview --frames --screenshot --window --write-audio --help; do
    expect 0 "$flag" --help
done
expect 0 "missing folders on the way to FILE are created" --help
expect 2 'unknown argument "--bogus"' --bogus
expect 2 "usage: quillory" --bogus
expect 2 "--level needs a level number from 1 to ${last}, got \"0\"" --level 0
expect 2 "--level needs a level number from 1 to ${last}, got \"9999\"" --level 9999
expect 2 "--level needs a level number from 1 to ${last}, got \"99999999999\"" --level 99999999999
expect 2 "--level needs a value" --level
expect 2 "--preview needs a level number" --preview x
for size in 432 x960 432x 0x960 432x960x1 432X960 9000x960; do
    expect 2 "--window needs WIDTHxHEIGHT, each a whole number from 64 to 8192, got \"$size\"" --window "$size"
done
expect 2 'unknown scene "Nope"; the scenes are: Home, Level, Ingame, Loading' --scene Nope
touch "$work/file"
# The game also tells the player in its window (a desktop test looks at it): a few frames here.
headless=1
expect 1 "profile folder \"$work/file/sub\" cannot be used" --profile "$work/file/sub" --frames 3
expect 1 "cannot be used" --profile /proc/quillory --frames 3
out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" --profile "$work/file/sub" --frames 3 2>&1 >/dev/null)"
if [ "$(grep -vc "^ALSA\|XDG_RUNTIME_DIR" <<<"$out")" -ne 1 ]; then
    echo "FAIL: an unusable profile folder should say so in one line on standard error, got:"
    echo "$out" | head -5
    failures=$((failures + 1))
fi
headless=

out="$(env -u DISPLAY -u WAYLAND_DISPLAY make -s -C "$makefile_dir" run -o build-release 2>&1)"
rc=$?
if [ "$rc" -eq 0 ] || ! grep -q "no display" <<<"$out"; then
    echo "FAIL: make run without a display -> exit $rc: $out"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "command line: all cases passed"
exit "$failures"
