#!/bin/sh
# Builds the demo data set twice into fresh folders and compares every file byte for byte.
# usage: demo_reproducible.sh <demo_data>
set -e
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$1" "$dir/one" >/dev/null
"$1" "$dir/two" >/dev/null
count=$(find "$dir/one" -type f | wc -l)
[ "$count" -gt 0 ] || { echo "demo_reproducible: no files were built"; exit 1; }
if ! diff -r -q "$dir/one" "$dir/two"; then
    echo "demo_reproducible: two builds differ"
    exit 1
fi
echo "demo_reproducible: $count files, the same bytes twice"
