#!/bin/sh
# Builds the demo data set into a fresh folder and plays its title movie and CD tracks headless.
# usage: demo_media.sh <demo_data> <engine_sound tests>
set -e
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$1" "$dir" >/dev/null
GP2_HEADLESS=1 GP2_DEMO_DATA="$dir" "$2" --gtest_filter='DemoMedia.*'
