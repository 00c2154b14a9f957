# What the multi-process test scripts share, sourced after their arguments are read: a scratch folder $d
# removed at exit, $pids (the started processes, killed at exit), fail (prints every $d/*.txt log and
# exits 1), wait_for and background; for runs of several copies of the game, game_copies, start_copy and
# meet.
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
# background NAME COMMAND...: the command in the background, its output in $d/NAME.txt; its process id is
# added to $pids and left in $started.
background() {
    _name=$1
    shift
    "$@" > "$d/$_name.txt" 2>&1 &
    started=$!
    pids="$pids $started"
}
# Copies of the game, each named for its part (host, client, ...):
#   game_copies DEMO_DATA WHO...     a folder $d/WHO for each, with the demo data built in $d/WHO/data
#   start_copy PROGRAM WHO           runs the copy in the background from its data folder on the message script
#                                    $d/WHO-script.txt with $d/WHO as its runtime folder: its output goes to
#                                    $d/WHO-out.txt and $d/WHO-err.txt and its resource requests to
#                                    $d/WHO-requests.log; its process id is added to $pids and left in $started
#   meet WHO SHOT FILE [TENTHS]      waits (300 tenths of a second by default) for the shot SHOT in the copy's
#                                    output, then makes $d/FILE, which another copy's script waits for
game_copies() {
    _data=$1
    shift
    for _who in "$@"; do
        mkdir -p "$d/$_who" || exit 1
        "$_data" "$d/$_who/data" > /dev/null || fail "$_who: demo data"
    done
}
start_copy() {
    (cd "$d/$2/data" && GP2_CD_ROOT="$d/$2/data/GP2" GP2_SCRIPT="$d/$2-script.txt" XDG_RUNTIME_DIR="$d/$2" \
        GP2_RESOURCE_LOG="$d/$2-requests.log" exec "$1" > "$d/$2-out.txt" 2> "$d/$2-err.txt") &
    started=$!
    pids="$pids $started"
}
meet() {
    wait_for "$d/$1-out.txt" "${4:-300}" "^script: shot $2 " || fail "$1 never reached $2"
    : > "$d/$3"
}
