#!/bin/sh
# Three copies of the game headless on 127.0.0.1, driven by message scripts that meet at WAIT lines. A third
# copy opens the session browser before there is a session; the host then hosts, the client joins and both
# get ready, and the third copy's list shows the session and selects it. The host starts the game, which
# closes the session to newcomers, and the third copy's list keeps what it found. The third copy presses
# join: it must be told that joining failed, get no slot in the session's table and go back to its main
# menu with Escape, while host and client play on without a message box (every step's World checksum is
# traced, GP2_WORLD_TRACE, and both worlds must go on changing). The client then quits its game, the host
# goes back to its main menu, and all three exit 0.
# Usage: program_network_join_started.sh <demo_data> <GP2> <port>.
demo_data=$1
program=$2
export GP2_NET_HOST=127.0.0.1 GP2_NET_PORT=$3 GP2_HEADLESS=1 GP2_WORLD_TRACE=1
. "$(dirname "$0")/../../session/tests/process_harness.sh"
# The ready button at (95, 410), the start button at (415, 410); the browser's session list is the part from
# (190, 70) to (450, 290).
list=190,70,450,290,1
# Walks on the numeric pad (9, 7, 3, 1), a second each, from $1 for $2 ms.
walks() {
    t=$1
    end=$(($1 + $2))
    while [ $((t + 4000)) -le $end ]; do
        for k in 105 99 103 97; do
            hold $k $t 900
            t=$((t + 1000))
        done
    done
}
{
    echo "6700 SHOT menu-first"
    echo "6800 WM_CHAR 109 0 # m: the network menu"
    echo "6900 WAIT $d/third-browsing"
    echo "7300 WM_CHAR 104 0 # h: host"
    echo "7900 WM_CHAR 13 0  # Enter: host the session"
    echo "8600 SHOT hosting"
    echo "8700 WAIT $d/client-ready"
    click 8800 95 410
    echo "9000 WAIT $d/third-listed"
    click 9500 415 410
    echo "9700 SHOT host-started"
    echo "9800 WAIT $d/third-refused"
    echo "9900 SHOT host-after-refusal"
    walks 10000 5000
    echo "15100 SHOT host-played-on"
    echo "15200 WAIT $d/client-left"
    hold 27 15300 300
    echo "16100 WM_CHAR 113 0 # q: quit, y: yes"
    echo "16500 WM_CHAR 121 0"
    echo "17500 WM_CHAR 27 0 # Escape: the main menu"
    echo "18300 SHOT menu-last"
    echo "18500 WM_CHAR 113 0"
    echo "40000 WM_CLOSE 0 0"
} > "$d/host-script.txt"
{
    echo "6700 WM_CHAR 109 0 # m"
    echo "6800 WAIT $d/hosted"
    echo "7100 WM_CHAR 106 0 # j: join"
    echo "9000 WM_CHAR 13 0  # Enter: join the session found"
    click 10100 95 410
    echo "10400 SHOT client-ready"
    echo "10500 WAIT $d/host-started"
    echo "13500 SHOT client-playing"
    echo "13600 WAIT $d/third-refused"
    echo "13700 SHOT client-after-refusal"
    walks 13800 4000
    echo "17900 SHOT client-played-on"
    hold 27 18000 300
    echo "18800 WM_CHAR 113 0 # q: quit the game, y: yes"
    echo "19200 WM_CHAR 121 0"
    echo "20500 SHOT client-left"
    echo "21500 WM_CLOSE 0 0"
} > "$d/client-script.txt"
{
    echo "6700 SHOT menu-first"
    echo "6800 WM_CHAR 109 0 # m"
    echo "7200 WM_CHAR 106 0 # j: the session browser, before there is a session"
    echo "8700 SHOT $d/third-none.png $list"
    echo "8800 SHOT third-browsing"
    echo "8900 WAIT $d/client-ready"
    echo "10400 SHOT $d/third-listed.png $list"
    echo "10500 SHOT third-listed"
    echo "10600 WAIT $d/client-playing"
    echo "11600 SHOT $d/third-still-listed.png $list"
    echo "11700 WM_CHAR 13 0  # Enter: join the started session"
    echo "13700 SHOT third-refused"
    echo "13800 WM_CHAR 27 0  # Escape: the main menu"
    echo "14700 SHOT menu-last"
    echo "14800 WM_CHAR 113 0 # q"
    echo "40000 WM_CLOSE 0 0"
} > "$d/third-script.txt"
make_copies host client third
start_copy host
host=$!
start_copy client
client=$!
start_copy third
third=$!
pids="$host $client $third"
meet third third-browsing third-browsing
meet host hosting hosted
meet client client-ready client-ready
meet third third-listed third-listed
meet host host-started host-started
meet client client-playing client-playing
meet third third-refused third-refused
meet client client-left client-left
wait "$third" || fail "the third copy exited with $?"
wait "$client" || fail "the client exited with $?"
wait "$host" || fail "the host exited with $?"
pids=
same() { cmp -s "$d/$1.png" "$d/$2.png"; }
for who in host third; do
    [ -n "$(shot_sum $who menu-first)" ] || fail "$who: no first menu"
    [ "$(shot_sum $who menu-first)" = "$(shot_sum $who menu-last)" ] || fail "$who: did not come back to the main menu"
done
# The third copy saw the session while it was open and still had it selected once the game had started.
same third-listed third-none && fail "the third copy never listed the open session"
same third-still-listed third-listed || fail "the third copy's list changed once the game started"
grep -q "Failed Joining Session\." "$d/third-err.txt" || fail "the third copy was not told its join failed"
grep -q "No more players allowed" "$d/third-err.txt" && fail "the third copy got into the session's table"
for who in host client; do
    grep '^\[box ' "$d/$who-err.txt" && fail "$who showed a message box"
done
# Steps of $1's World trace between two of its shots.
steps() {
    sed -n "/^script: shot $2 /,/^script: shot $3 /p" "$d/$1-out.txt" | sed -n 's/^world \([0-9]*\) .*/\1/p'
}
for who in host client; do
    after=$(steps $who $who-after-refusal $who-played-on)
    first=$(echo "$after" | head -n 1)
    final=$(echo "$after" | tail -n 1)
    [ -n "$first" ] && [ $((final - first)) -ge 30 ] ||
        fail "$who: the game stood still after the refused join ($first to $final)"
done
exit 0
