#!/bin/sh
# One copy of either program at a time, across real processes: while a first copy runs, a second one
# (of either program) shows the one-copy box and exits 0 before starting anything; once the first is
# killed with SIGKILL, a new copy starts and closes normally.
# Usage: program_single_instance.sh <program> [<other program>]
program=$1
other=${2:-$1}
d=$(mktemp -d) || exit 1
first=
cleanup() {
    [ -n "$first" ] && kill -9 "$first" 2> /dev/null
    rm -rf "$d"
}
trap cleanup EXIT
cd "$d" || exit 1
echo '100 WM_CLOSE 0 0' > close.txt
echo '3600000 WM_CLOSE 0 0' > later.txt
export GP2_HEADLESS=1 XDG_RUNTIME_DIR="$d" GP2_TRACE=1
fail() {
    echo "FAILED: $*"
    for f in "$d"/*.txt; do echo "--- $f"; cat "$f"; done
    exit 1
}
box='Only one version of the game or editor can be running at the same time.'

# The first copy closes only after an hour: it runs until it is killed.
GP2_SCRIPT="$d/later.txt" "$program" > /dev/null 2> first.txt &
first=$!
i=0
until grep -q '^gp2: start: application start' first.txt; do
    i=$((i + 1))
    [ $i -le 300 ] || fail "the first copy did not start"
    kill -0 "$first" 2> /dev/null || fail "the first copy ended"
    sleep 0.1
done

for p in "$program" "$other"; do
    GP2_SCRIPT="$d/close.txt" timeout 30 "$p" > /dev/null 2> second.txt
    status=$?
    [ "$status" -eq 0 ] || fail "the refused copy exited $status"
    grep -qF "$box" second.txt || fail "no one-copy box"
    grep -q '^gp2: start:' second.txt && fail "the refused copy started layers"
done

kill -9 "$first"
wait "$first" 2> /dev/null
first=

GP2_SCRIPT="$d/close.txt" timeout 30 "$program" > /dev/null 2> third.txt
status=$?
[ "$status" -eq 0 ] || fail "the copy after the kill exited $status"
grep -qF "$box" third.txt && fail "the killed copy still blocks"
grep -q '^gp2: stop: memory handles' third.txt || fail "the copy after the kill did not run to its end"
exit 0
