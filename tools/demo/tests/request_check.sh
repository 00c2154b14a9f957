# Checks a scripted run's request log and its error stream; sourced by the walk scripts.
#   check_requests <program> <log> <stderr> <run folder> [<expected box> ...]
# Fails on every "missing" line, except the early requests listed below for that program, and on every
# message box the run showed (a headless box prints "[box ...]" on the error stream) that is not one the
# walk asked for: each expected box is a text its line holds (a notice the walk's own clicks bring up).
# Paths inside the run's folder are shown relative to it.

# Requests a program makes on purpose before the file that holds them is open; each must be found by a
# later request of the same run:
#   <program> <kind> <name>  # why it comes early
early_allowed() {
    cat <<'EARLY'
GP2 resource XPK 720  # the status bar starts with the game view, before the World opens "GOG.KVX"; it
GP2 resource XPK 721  # loads its pictures and fonts again when the level's display starts
GP2 resource XPK 750
GP2 resource XPK 752
EARLY
}

check_requests() {
    program=$1
    log=$2
    errors=$3
    run=$4
    shift 4
    : > "$run/expected-boxes.txt"
    for box in "$@"; do
        echo "$box" >> "$run/expected-boxes.txt"
    done
    [ -s "$log" ] || { echo "FAILED: $program wrote no request log"; return 1; }
    early_allowed | sed -n "s|^$program \([^#]*[^ #]\) *\(#.*\)\{0,1\}\$|\1|p" > "$run/early.txt"
    sed 's|$| missing|' "$run/early.txt" > "$run/allowed.txt"
    sed "s|$run/|<run>/|g" "$log" | grep ' missing$' | grep -v -x -F -f "$run/allowed.txt" > "$run/missing.txt"
    status=0
    if [ -s "$run/missing.txt" ]; then
        echo "FAILED: $program asked for what the demo data does not hold:"
        cat "$run/missing.txt"
        status=1
    fi
    while read -r early; do
        if grep -q -x -F "$early missing" "$log" && ! grep -q -x -F "$early found" "$log"; then
            echo "FAILED: $program asked early for $early and never found it"
            status=1
        fi
    done < "$run/early.txt"
    if grep '^\[box ' "$errors" | grep -v -F -f "$run/expected-boxes.txt" > "$run/boxes.txt"; then
        echo "FAILED: $program showed message boxes:"
        cat "$run/boxes.txt"
        status=1
    fi
    return $status
}

# The layouts a walk must have opened: each layout id given must be a found request in the log.
check_layouts() {
    log=$1
    shift
    for id in "$@"; do
        grep -q -x "resource XUI $id found" "$log" || { echo "FAILED: layout $id was never opened"; return 1; }
    done
}
