#!/bin/sh
# Runs the editor headless on the demo data and opens the volume page's five lists through their page
# buttons: the ready kind-4 volumes (532), the kind-5 and plain volumes (533), the base skins with skin flag
# 0x4 (540), the overlays and path skins (541) and the base skins without the flag (531). Each list comes
# from the skin records of the registry's first image-info table, so each must hold the demo's palette
# entries; the traced run names every list it built with its count. The screen with the volume page open
# is written as volume_page.png into GP2_SHOT_DIR (when set) for a look.
# Usage: editor_palettes.sh <demo_data> <GP2Ed>.
editor=$2
. "$(dirname "$0")/editor_script.sh"
editor_setup "$1"
script="$d/script.txt"
: > "$script"
pause 1200
for page in 532 533 540 541 531; do
    page_button $page
    pause 200
done
shot "$shots/volume_page.png"
pause 200
line WM_CLOSE 0 0
run_editor "$editor" "$d/data" "$d/out.txt" "$d/trace.txt"
grep -q "script: shot $shots/volume_page.png" "$d/out.txt" || fail "no picture of the volume page"
# The lists in the order the pages asked for them, each after the page's own button: the demo's two kind-4
# list entries, the hub of theme 5 with two plain volumes, one skin with flag 0x4, the overlay and the path
# skin, and the four block skins with the palette's base skin.
lists=$(sed -n 's/^gp2: editor: palette mode \([345]\): \([0-9]*\) cells$/\1:\2/p' "$d/trace.txt" | tr '\n' ' ')
echo "lists: $lists"
case "$lists" in
*"3:2 4:3 5:1 5:2 5:5 ") ;;
*) fail "the volume page's lists are not the demo palette's: $lists" ;;
esac
exit 0
