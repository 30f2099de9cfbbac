#!/usr/bin/env bash
# scripts/fuzz-box sees what a fuzz target writes outside its scratch folder: the input that writes there
# fails at once, the machine's own root never sees the file, and the box leaves nothing behind.
#   box_test.sh <source folder> <watch_probe program>; root only (77 when skipped).
set -euo pipefail
[ "$(id -u)" -eq 0 ] || exit 77
source=$1
probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/campaign/findings" "$work/corpus"
written=/tmp/kestrum-box-probe-$$
printf '%s' "$written" >"$work/corpus/input"
box=$(mktemp -d /dev/shm/kestrum-fuzz-box-XXXXXX)
status=0
"$source/scripts/fuzz-box" "$box" "$work/campaign" "$probe" "$work/corpus" 2>"$work/errors" || status=$?
rmdir "$box"
fail() {
    echo "box_test: $1" >&2
    cat "$work/errors" >&2
    exit 1
}
[ "$status" -ne 0 ] || fail "the input that wrote outside did not fail"
grep -qF "written outside the scratch folder: $written" "$work/errors" || fail "the input's write was not named"
grep -qxF "written outside: $written" "$work/campaign/findings/outside.txt" || fail "the run's write was not listed"
[ ! -e "$written" ] || fail "the write reached the machine's root"
echo "box_test: the write outside was seen and kept in the box"
