#!/usr/bin/env bash
# The level tool on bad options and unreadable folders: usage errors exit 2, unreadable input exits 1
# naming the path, and nothing crashes (a sanitizer report or a signal fails the test).
set -u
tool="$1"
resources="$2"
work="$(mktemp -d)"
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
failures=0

expect() {
    local code="$1" pattern="$2"
    shift 2
    local out rc
    out="$("$tool" "$@" 2>&1)"
    rc=$?
    if [ "$rc" -ne "$code" ] || ! grep -q -- "$pattern" <<<"$out"; then
        echo "FAIL: quillory-levels $* -> exit $rc (expected $code, output matching '$pattern')"
        echo "$out" | head -5
        failures=$((failures + 1))
    fi
}

level="$resources/Levels/Level_1.json"
expect 2 "max-states must be a whole number" solve --max-states 1e30 "$level"
expect 2 "count must be a whole number" validate --count nan --resources "$resources"
expect 2 "count must be a whole number" validate --count 2147483647 --resources "$resources"
expect 2 "first must be a whole number" generate --first nan --resources "$work/gen"
expect 2 "seed must be a whole number" generate --seed -1 --resources "$work/gen"
expect 2 "pace must be a number" solve --pace inf "$level"
expect 2 "pace must be a number" solve --pace nan "$level"
expect 2 "usage" solve --pace
expect 0 "Level 1" preview "$level"

# A folder that cannot be read is reported with its path.
mkdir -p "$work/locked/Levels"
cp "$level" "$work/locked/Levels/"
chmod 000 "$work/locked/Levels"
if [ "$(id -u)" -ne 0 ]; then
    expect 1 "$work/locked/Levels" table --resources "$work/locked"
fi
# Root reads through permissions; a path under a regular file and a name too long for the file
# system fail for every user.
touch "$work/file"
expect 1 "$work/file/x/Levels: cannot be read" table --resources "$work/file/x"
expect 1 "cannot be read" camera --resources "$work/file/x"
long="$work/$(printf 'n%.0s' {1..300})"
expect 1 "cannot be read" table --resources "$long"
expect 1 "cannot be read" validate --resources "$long"
expect 1 "cannot be read" preview "$work/file/x/Level_1.json"

# A clock far beyond any whole number of seconds is printed as read, not wrapped to a negative one.
mkdir -p "$work/long-clock/Levels"
sed 's/"totalLevelTime": *[0-9.]*/"totalLevelTime": 1e38/' "$level" >"$work/long-clock/Levels/Level_1.json"
expect 0 "| 1e+38 |" table --resources "$work/long-clock"
if "$tool" table --resources "$work/long-clock" 2>&1 | grep -q -- "-2147483648"; then
    echo "FAIL: quillory-levels table wraps a long clock to a negative number"
    failures=$((failures + 1))
fi

# A level file above the size limit is refused before it is read.
truncate -s 300M "$work/huge.json"
expect 1 "cannot be read" preview "$work/huge.json"

[ "$failures" -eq 0 ] && echo "level tool input: all cases passed"
exit "$failures"
