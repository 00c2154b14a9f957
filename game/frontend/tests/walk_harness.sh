# Sourced by the walks that drive a program over the demo data with a message script: a scratch folder with
# the demo data built in it, a run of the program from the data folder, and the checks' helpers.
#   walk_setup <demo_data>           makes $d and the demo data in $d/data; $d is removed at exit unless
#                                    WALK_KEEP=1 is set (for a look at the runs' output afterwards)
#   walk_run <program> <script> [<name>]
#                                    runs the program headless (or, with walk_display=xvfb, on a virtual X
#                                    display with the real window backend); its stdout goes to $d/<name>.out
#                                    and its stderr to $d/<name>.err (<name> defaults to "run"); answers its
#                                    exit status (124 when it ran over a minute) and leaves both paths in
#                                    $out and $err
#   walk_check <program> <script> <name> <shot>...
#                                    walk_run, then shows its stderr and fails unless it exited 0 (on the
#                                    X11 driver with walk_display=xvfb) and printed every shot named
#   sum <shot> [<output>]            the checksum a SHOT line printed ($out by default)
#   fail <why>                       says FAILED and ends the walk
walk_display=${walk_display:-headless}

fail() {
    echo "FAILED: $*"
    exit 1
}

walk_setup() {
    if [ "$walk_display" = xvfb ]; then
        command -v xvfb-run > /dev/null 2>&1 || { echo "xvfb-run is not installed: skipped"; exit 77; }
    fi
    d=$(mktemp -d) || exit 1
    if [ "${WALK_KEEP:-0}" = 1 ]; then
        echo "the walk's folder: $d"
    else
        trap 'rm -rf "$d"' EXIT
    fi
    "$1" "$d/data" > /dev/null || fail "demo data"
}

walk_run() {
    out="$d/${3:-run}.out"
    err="$d/${3:-run}.err"
    if [ "$walk_display" = xvfb ]; then
        # The desktop's message bus library keeps an allocation to the end of the process; in a leak-checked
        # build it is not ours to answer for. The virtual display has no sound card.
        echo 'leak:libdbus-1.so' > "$d/lsan.supp"
        (cd "$d/data" && env -u GP2_HEADLESS -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
            LSAN_OPTIONS="suppressions=$d/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" GP2_TRACE=1 GP2_CD_ROOT="$d/data/GP2" \
            GP2_SCRIPT="$2" XDG_RUNTIME_DIR="$d" timeout -k 5 60 xvfb-run -a "$1" > "$out" 2> "$err")
    else
        (cd "$d/data" && GP2_HEADLESS=1 GP2_CD_ROOT="$d/data/GP2" GP2_SCRIPT="$2" XDG_RUNTIME_DIR="$d" timeout -k 5 60 "$1" \
            > "$out" 2> "$err")
    fi
}

sum() {
    sed -n "s|^script: shot $1 \([0-9a-f]*\)\$|\1|p" "${2:-$out}"
}

walk_check() {
    walk_run "$1" "$2" "$3"
    status=$?
    cat "$err"
    [ "$status" -eq 0 ] || fail "exit status $status of the run $3"
    if [ "$walk_display" = xvfb ]; then
        grep -q '^platform: video: SDL driver x11' "$err" || fail "the run $3 did not use the X11 video driver"
    fi
    name=$3
    shift 3
    for shot in "$@"; do
        [ -n "$(sum "$shot")" ] || fail "no shot $shot in the run $name"
    done
}
