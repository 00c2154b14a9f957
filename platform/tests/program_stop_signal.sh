#!/bin/sh
# Runs a program headless and, once it is up, sends it SIGTERM, then in a second run SIGINT: each must take
# the program down through the shut-down its window's close gives (every layer down, exit status 0, the same
# user files written as a scripted close writes) within five seconds of the signal.
# Usage: program_stop_signal.sh <program>.
program=$1
d=$(mktemp -d) || exit 1
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2> /dev/null; rm -rf "$d"' EXIT
fail() {
    echo "FAILED: $*"
    cat "$run/trace.txt"
    exit 1
}
# Nothing in the script closes the program before the signal does.
echo '600000 WM_CLOSE 0 0' > "$d/hold.txt"
echo '1500 WM_CLOSE 0 0' > "$d/close.txt"

# Starts the program in the folder $run on the script $1, with both stop signals at their default action
# (a shell's background job would otherwise start with SIGINT ignored).
start() {
    mkdir -p "$run"
    (cd "$run" && exec env --default-signal=TERM,INT GP2_HEADLESS=1 GP2_SCRIPT="$1" XDG_RUNTIME_DIR="$run" \
        GP2_TRACE=1 "$program" > out.txt 2> trace.txt) &
    pid=$!
}

# The files a run leaves in its folder, besides its own output.
written() {
    (cd "$run" && find . -type f ! -name out.txt ! -name trace.txt | sort)
}

run="$d/closed"
start "$d/close.txt"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status of the scripted close"
expected=$(written)

for signal in TERM INT; do
    run="$d/$signal"
    start "$d/hold.txt"
    i=0
    until grep -q 'start: application start' "$run/trace.txt" 2> /dev/null; do
        i=$((i + 1))
        [ $i -le 600 ] || fail "the program did not come up within a minute"
        sleep 0.1
    done
    kill -s "$signal" "$pid"
    i=0
    while kill -0 "$pid" 2> /dev/null; do
        i=$((i + 1))
        [ $i -le 50 ] || fail "still running five seconds after SIG$signal"
        sleep 0.1
    done
    wait "$pid"
    status=$?
    pid=
    [ "$status" -eq 0 ] || fail "exit status $status after SIG$signal"
    grep -q 'stop signal: closing the windows' "$run/trace.txt" || fail "SIG$signal did not reach the queue"
    grep -q 'stop: application stop' "$run/trace.txt" || fail "the application stop did not run after SIG$signal"
    grep -q 'stop: memory handles' "$run/trace.txt" || fail "the shut-down did not run to its end after SIG$signal"
    [ "$(written)" = "$expected" ] || fail "after SIG$signal the files are
$(written)
where a close leaves
$expected"
done
exit 0
