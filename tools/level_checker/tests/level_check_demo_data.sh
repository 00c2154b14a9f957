#!/bin/sh
# The level checker over the built demo data: every 'lvl' resource of every resource file and every loose
# level file passes, and the nine built-in sets' levels are among them.
# Usage: level_check_demo_data.sh <demo_data> <level_check>.
demo_data=$1
checker=$2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$demo_data" "$d/data" > /dev/null || { echo "FAILED: demo data"; exit 1; }
fail() { echo "FAILED: $*"; exit 1; }
checked=0
for f in "$d"/data/Resource/*.KVX "$d"/data/Levels/*.LVL; do
    [ -f "$f" ] || continue
    "$checker" "$f" > "$d/out.txt" 2>&1
    status=$?
    cat "$d/out.txt"
    case $status in
    0) checked=$((checked + $(grep -c ': completable' "$d/out.txt"))) ;;
    2) grep -q ': no level$' "$d/out.txt" || fail "$f cannot be checked" ;;
    *) fail "$f holds a level that cannot be completed" ;;
    esac
done
# Nine sets of at least three levels, though the hub shares two with the first world set.
[ "$checked" -ge 25 ] || fail "only $checked levels checked"
echo "$checked levels completable"
