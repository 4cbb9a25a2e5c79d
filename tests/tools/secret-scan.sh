#!/usr/bin/env bash
# The secret scan finds a recorded secret's 12-character piece in a log, names the place without the
# value, and passes a clean log.
set -u
scan="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/build/run"
cp "$scan" "$work/scripts/scan-secrets"
secret="tok_$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
echo "$secret" >"$work/build/run/secrets-used.txt"
echo "all fine" >"$work/build/run/clean.log"
bash "$work/scripts/scan-secrets" >"$work/out" 2>&1 || { echo "FAIL: a clean run was refused"; cat "$work/out"; exit 1; }
echo "request header=${secret:7:12}" >"$work/build/run/leak.log"
if bash "$work/scripts/scan-secrets" >"$work/out" 2>&1; then
    echo "FAIL: a leaked piece was not found"; cat "$work/out"; exit 1
fi
grep -q "build/run/leak.log:1" "$work/out" || { echo "FAIL: the hit does not name its place"; cat "$work/out"; exit 1; }
if grep -q "${secret:7:12}" "$work/out"; then echo "FAIL: the report shows the secret"; exit 1; fi
echo "secret scan: all cases passed"
