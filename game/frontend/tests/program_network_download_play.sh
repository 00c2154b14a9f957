#!/bin/sh
# Three copies of the game headless on 127.0.0.1, driven by message scripts that meet at WAIT lines. The
# host closes all but two slots of its session and picks a level file that only its own data folder holds;
# the client finds the session, joins, and both chat. A third copy then joins the full session and must be
# refused with its message and land back in its main menu, the host's lobby unchanged. The host starts the
# game: the level reaches the client in chunks into "Downloaded Levels" (byte for byte the host's file), and
# both play about a minute of held keys, every step's World checksum traced (GP2_WORLD_TRACE) under the
# sequence number of the host's last bundle of the step. The client's states must be the host's at the same
# step, and the world must have moved. The client then quits its game; the host plays on and its world goes
# on changing.
# Usage: program_network_download_play.sh <demo_data> <GP2> <port> [<play seconds>].
demo_data=$1
program=$2
play_ms=$((${4:-60} * 1000))
export GP2_NET_HOST=127.0.0.1 GP2_NET_PORT=$3 GP2_HEADLESS=1 GP2_WORLD_TRACE=1
. "$(dirname "$0")/../../session/tests/process_harness.sh"
level=Visit.LVL
# lParam is y << 16 | x. The slots' picture buttons at (32, 52 + 30 n), the chat entry at (330, 226), the
# ready button at (95, 410), the start button at (415, 410).
type_line() {
    t=$1
    shift
    for c in "$@"; do
        echo "$t WM_CHAR $c 0"
        t=$((t + 50))
    done
    hold 13 "$t" 50
}
# A minute of walking each way on the numeric pad (9, 7, 3, 1: the four directions), with a turn or two
# of Space and Control between the walks; the two sides walk in different orders.
walks() {
    t=$1
    shift
    end=$((t + play_ms))
    while [ $((t + 4500)) -le $end ]; do
        for k in "$@"; do
            hold "$k" $t 900
            t=$((t + 1000))
        done
        hold 32 $t 150
        hold 17 $((t + 250)) 150
        t=$((t + 500))
    done
}
{
    echo "6700 SHOT menu-first"
    echo "6800 WM_CHAR 109 0 # m: the network menu"
    echo "7300 WM_CHAR 104 0 # h: host"
    echo "7900 WM_CHAR 13 0  # Enter: host the session"
    echo "8600 SHOT $d/host-alone.png 20,40,310,280,1"
    for n in 2 3 4 5 6 7; do click $((8700 + 100 * n)) 32 $((52 + 30 * n)); done
    echo "9600 SHOT $d/host-closed.png 20,40,310,280,1"
    echo "9700 WM_CHAR 115 0 # s: the level choice"
    echo "FILE $d/host/data/$level"
    echo "10300 WM_CHAR 108 0 # l: a level file, the dialog answered"
    echo "11000 SHOT hosting"
    echo "11100 WAIT $d/client-joined"
    echo "11800 SHOT $d/host-both.png 20,40,310,280,1"
    click 11900 330 226
    type_line 12000 104 105
    echo "12400 SHOT host-chatted"
    echo "12500 WAIT $d/third-refused"
    echo "13000 SHOT $d/host-both-again.png 20,40,310,280,1"
    echo "13050 SHOT host-rechecked"
    click 13100 95 410
    echo "13300 WAIT $d/client-ready"
    click 14100 415 410
    echo "14300 SHOT host-started"
    echo "14400 WAIT $d/client-playing"
    walks 14500 105 99 103 97
    t=$((14500 + play_ms + 2000))
    echo "$t WAIT $d/client-left"
    echo "$((t + 100)) SHOT host-alone-in-game"
    hold 99 $((t + 200)) 900
    hold 105 $((t + 1200)) 900
    hold 97 $((t + 2200)) 900
    echo "$((t + 6000)) SHOT host-played-on"
    hold 27 $((t + 6100)) 300
    echo "$((t + 6900)) WM_CHAR 113 0 # q: quit, y: yes"
    echo "$((t + 7300)) WM_CHAR 121 0"
    echo "$((t + 8300)) WM_CHAR 27 0 # Escape: the main menu"
    echo "$((t + 9100)) SHOT menu-last"
    echo "$((t + 9300)) WM_CHAR 113 0"
    echo "$((t + 40000)) WM_CLOSE 0 0"
} > "$d/host-script.txt"
{
    echo "6700 SHOT menu-first"
    echo "6800 WM_CHAR 109 0 # m"
    echo "6900 WAIT $d/hosted"
    echo "7200 WM_CHAR 106 0 # j: join"
    echo "9100 WM_CHAR 13 0  # Enter: join the session found"
    echo "10200 SHOT client-joined"
    echo "10300 WAIT $d/host-chatted"
    click 10400 330 226
    type_line 10500 121 111
    echo "11000 SHOT client-chatted"
    echo "11100 WAIT $d/host-rechecked"
    click 11200 95 410
    echo "11500 SHOT client-ready"
    echo "11600 WAIT $d/host-started"
    echo "15000 SHOT client-playing"
    walks 15100 103 97 105 99
    t=$((15100 + play_ms))
    hold 27 $t 300
    echo "$((t + 800)) WM_CHAR 113 0 # q: quit the game, y: yes"
    echo "$((t + 1200)) WM_CHAR 121 0"
    echo "$((t + 2500)) SHOT client-left"
    echo "$((t + 4000)) WM_CLOSE 0 0"
} > "$d/client-script.txt"
{
    echo "6700 SHOT menu-first"
    echo "6800 WM_CHAR 109 0 # m"
    echo "6900 WAIT $d/client-chatted"
    echo "7200 WM_CHAR 106 0 # j: join"
    echo "9100 WM_CHAR 13 0  # Enter: join the full session"
    echo "11000 SHOT menu-last"
    echo "11100 WM_CHAR 113 0 # q"
    echo "40000 WM_CLOSE 0 0"
} > "$d/third-script.txt"
make_copies host client third
# The level only the host has: the demo level under a name no copy's data holds.
cp "$d/host/data/Levels/Demo.LVL" "$d/host/data/$level" || fail "no demo level"
start_copy host
host=$!
start_copy client
client=$!
start_copy third
third=$!
pids="$host $client $third"
meet host hosting hosted
meet client client-joined client-joined
meet host host-chatted host-chatted
meet client client-chatted client-chatted
wait_for "$d/third-out.txt" 300 "^script: shot menu-last " || fail "the third copy never came back to its menu"
: > "$d/third-refused"
wait "$third" || fail "the third copy exited with $?"
meet host host-rechecked host-rechecked
meet client client-ready client-ready
meet host host-started host-started
meet client client-playing client-playing
meet client client-left client-left $((play_ms / 100 + 300))
wait "$client" || fail "the client exited with $?"
wait "$host" || fail "the host exited with $?"
pids=
same() { cmp -s "$d/$1.png" "$d/$2.png"; }
for who in host third; do
    [ -n "$(shot_sum $who menu-first)" ] || fail "$who: no first menu"
    [ "$(shot_sum $who menu-first)" = "$(shot_sum $who menu-last)" ] || fail "$who: did not come back to the main menu"
done
# The full session.
same host-closed host-alone && fail "the host's slots did not close"
grep -q "No more players allowed in this game!" "$d/third-err.txt" || fail "the third copy was not told it is refused"
same host-both host-closed && fail "the client does not show in the host's lobby"
same host-both-again host-both || fail "the refused copy changed the host's lobby"
# The level file, sent in chunks.
got="$d/client/data/Downloaded Levels/$level"
[ -f "$got" ] || fail "the level did not arrive in the client's downloaded levels"
cmp -s "$got" "$d/host/data/$level" || fail "the downloaded level differs from the host's"
[ ! -e "$d/third/data/Downloaded Levels/$level" ] || fail "the refused copy got the level"
# The worlds. Both sides name a step by the sequence number of the host's last bundle of it: every state the
# client traced under a step the host traced is the host's state of that step, most of the client's states
# name such a step (the others fall where a step's guaranteed part came in one network step and its plain
# part in the next), the last one before it left among them, and its world moved every second.
sed -n 's/^world \([0-9]*\) \([0-9a-f]*\)$/\1 \2/p' "$d/host-out.txt" > "$d/host-world.lst"
sed -n 's/^world \([0-9]*\) \([0-9a-f]*\)$/\1 \2/p' "$d/client-out.txt" > "$d/client-world.lst"
shown=$(cut -d' ' -f2 "$d/client-world.lst" | sort -u | wc -l)
[ "$shown" -ge $((play_ms / 1000)) ] || fail "the client's world changed only $shown times"
awk -v out="$d/world-compare.txt" '
    NR == FNR { if (!($1 in host)) host[$1] = $2; next }
    { lines++; last = $1 " " $2; lastNamed = 0 }
    $1 in host { named++; lastNamed = 1; if (host[$1] != $2) { differ++; if (differ <= 5) print "step " $1 ": the host had " host[$1] ", the client " $2 > out } }
    END { printf "%d %d %d %d %s\n", lines, named, differ, lastNamed, last }
' "$d/host-world.lst" "$d/client-world.lst" > "$d/world-counts.txt"
read -r lines named differ last_named last < "$d/world-counts.txt"
[ "$differ" -eq 0 ] || fail "$differ of the client's states differ from the host's at the same step: $(cat "$d/world-compare.txt")"
[ "$lines" -gt 0 ] && [ $((10 * named)) -ge $((9 * lines)) ] || fail "only $named of the client's $lines states name a step of the host"
[ "$last_named" -eq 1 ] || fail "the client's last state ($last) names no step of the host"
echo "the client's $lines states: $named at a step of the host, each the host's state of that step"
# The host plays on once the client has gone.
after=$(sed -n '/^script: shot host-alone-in-game /,/^script: shot host-played-on /p' "$d/host-out.txt" |
    sed -n 's/^world [0-9]* \([0-9a-f]*\)$/\1/p' | sort -u | wc -l)
[ "$after" -ge 10 ] || fail "the host's game stood still after the client left ($after states)"
exit 0
