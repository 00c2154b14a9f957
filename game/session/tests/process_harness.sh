# What the multi-process test scripts share, sourced after their arguments are read: a scratch folder $d
# removed at exit, $pids (the started processes, killed at exit), fail (prints every $d/*.txt log and
# exits 1) and wait_for.
d=$(mktemp -d) || exit 1
pids=
cleanup() {
    for p in $pids; do kill -9 "$p" 2> /dev/null; done
    rm -rf "$d"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    for f in "$d"/*.txt; do echo "--- $f"; cat "$f"; done
    exit 1
}
# Waits up to $2 tenths of a second for the pattern $3 in file $1.
wait_for() {
    i=0
    until grep -q "$3" "$1" 2> /dev/null; do
        i=$((i + 1))
        [ $i -le "$2" ] || return 1
        sleep 0.1
    done
}
