# What the multi-process test scripts share, sourced after their arguments are read: a scratch folder $d
# removed at exit, $pids (the started processes, killed at exit), fail (prints every $d/*.txt log and
# exits 1), wait_for and background; for runs of several copies of the game, make_copies, start_copy, meet,
# shot_sum, and the message-script lines click and hold.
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
# Copies of the game, each in $d/<who> with its own demo data and runtime folder, driven by $d/<who>-script.txt
# with its stdout in $d/<who>-out.txt, its stderr in $d/<who>-err.txt and its resource requests in
# $d/<who>-requests.log; $demo_data and $program name the builder and the game.
#   make_copies <who>...        builds the demo data in $d/<first who>/data and copies it for the others (the
#                               builder writes the same bytes every time)
#   start_copy <who>            starts that copy in the background; its process id is added to $pids and left
#                               in $started (and $!)
#   meet <who> <shot> <file> [<tenths>]
#                               waits (300 tenths of a second by default) for that copy's shot, then makes
#                               $d/<file> for a WAIT line elsewhere
#   shot_sum <who> <shot>       the checksum the copy's SHOT line printed
make_copies() {
    first=$1
    mkdir -p "$d/$first" || exit 1
    "$demo_data" "$d/$first/data" > /dev/null || fail "$first: demo data"
    shift
    for who in "$@"; do
        mkdir -p "$d/$who" && cp -R "$d/$first/data" "$d/$who/data" || fail "$who: demo data"
    done
}
start_copy() {
    (cd "$d/$1/data" && GP2_CD_ROOT="$d/$1/data/GP2" GP2_SCRIPT="$d/$1-script.txt" XDG_RUNTIME_DIR="$d/$1" \
        GP2_RESOURCE_LOG="$d/$1-requests.log" exec "$program" > "$d/$1-out.txt" 2> "$d/$1-err.txt") &
    started=$!
    pids="$pids $started"
}
meet() {
    wait_for "$d/$1-out.txt" "${4:-300}" "^script: shot $2 " || fail "$1 never reached $2"
    : > "$d/$3"
}
shot_sum() { sed -n "s|^script: shot $2 \([0-9a-f]*\)\$|\1|p" "$d/$1-out.txt"; }
# Message-script lines: a left click at (x, y) from a time (lParam is y << 16 | x), and a key held for the polls.
#   click <ms> <x> <y>
#   hold <key code> <ms> <for ms>
click() {
    at=$(($3 << 16 | $2))
    echo "$1 WM_LBUTTONDOWN 1 $at"
    echo "$(($1 + 50)) WM_LBUTTONUP 0 $at"
}
hold() {
    echo "$2 WM_KEYDOWN $1 0"
    echo "$(($2 + $3)) WM_KEYUP $1 0"
}
