#!/bin/sh
# Two copies of the game headless on 127.0.0.1, each with its own runtime folder and demo data, driven by
# message scripts. The host opens the network menu ('m', 'h') and hosts; the client ('m', 'j') finds the
# session, joins and renames itself. Both lobbies must show the same two players, the chat line each
# sends must reach the other, and once both are ready the host's start button comes up. The host then
# goes back to the main menu, the client is told the host cancelled and follows; both quit and exit 0.
# Usage: program_network_game.sh <demo_data> <GP2> <port>.
demo_data=$1
program=$2
export GP2_NET_HOST=127.0.0.1 GP2_NET_PORT=$3 GP2_HEADLESS=1
. "$(dirname "$0")/../../session/tests/process_harness.sh"
# lParam is y << 16 | x: the name entry at (30, 306), the chat entry at (330, 226), the ready button at
# (95, 410). Shots write the second slot, the client's (20,70 to 310,100), the chat log (320,40 to
# 584,210) and the start button (340,400 to 490,420) as pictures. The client starts a second after the host,
# so its times run a second behind.
cat > "$d/host-script.txt" << SCRIPT
6700 SHOT menu-first
6800 WM_CHAR 109 0              # m: the network menu
7300 WM_CHAR 104 0              # h: host
7900 WM_CHAR 13 0               # Enter: host the session
8600 SHOT $d/host-alone.png 20,70,310,100,1
8650 SHOT $d/host-go-alone.png 340,400,490,420,1
13200 WM_LBUTTONDOWN 1 14811466 # the chat entry
13250 WM_LBUTTONUP 0 14811466
13300 WM_CHAR 104 0             # h
13350 WM_CHAR 105 0             # i
13400 WM_KEYDOWN 13 0           # Enter sends it
13450 WM_KEYUP 13 0
13600 SHOT $d/host-own-chat.png 320,40,584,210,1
17000 SHOT $d/host-both.png 20,70,310,100,1
17000 SHOT $d/host-chat.png 320,40,584,210,1
17200 WM_LBUTTONDOWN 1 26869855 # ready
17250 WM_LBUTTONUP 0 26869855
18500 SHOT $d/host-go.png 340,400,490,420,1
19500 WM_CHAR 27 0              # Escape: the main menu
20300 SHOT menu-last
20500 WM_CHAR 113 0             # q
30000 WM_CLOSE 0 0
SCRIPT
cat > "$d/client-script.txt" << SCRIPT
6700 SHOT menu-first
6800 WM_CHAR 109 0              # m: the network menu
7200 WM_CHAR 106 0              # j: join
9100 WM_CHAR 13 0               # Enter: join the session found
10200 WM_LBUTTONDOWN 1 20054046 # the name entry
10250 WM_LBUTTONUP 0 20054046
10300 WM_CHAR 88 0              # X
10350 WM_KEYDOWN 13 0           # Enter stores the name
10400 WM_KEYUP 13 0
16000 SHOT $d/client-both.png 20,70,310,100,1
13800 WM_LBUTTONDOWN 1 14811466 # the chat entry
13850 WM_LBUTTONUP 0 14811466
13900 WM_CHAR 121 0             # y
13950 WM_CHAR 111 0             # o
14000 WM_KEYDOWN 13 0           # Enter sends it
14050 WM_KEYUP 13 0
15000 SHOT $d/client-chat.png 320,40,584,210,1
16200 WM_LBUTTONDOWN 1 26869855 # ready
16250 WM_LBUTTONUP 0 26869855
19200 SHOT $d/client-cancelled.png 160,170,480,310,1
19300 WM_LBUTTONDOWN 1 17826036 # the notice's button: the main menu
19350 WM_LBUTTONUP 0 17826036
20000 SHOT menu-last
20200 WM_CHAR 113 0             # q
29000 WM_CLOSE 0 0
SCRIPT
# Both copies of the data are made first, so that the second start comes a second after the first.
for who in host client; do
    mkdir -p "$d/$who" || exit 1
    "$demo_data" "$d/$who/data" > /dev/null || fail "$who: demo data"
done
start() {
    who=$1
    (cd "$d/$who/data" && GP2_CD_ROOT="$d/$who/data/GP2" GP2_SCRIPT="$d/$who-script.txt" XDG_RUNTIME_DIR="$d/$who" \
        exec "$program" > "$d/$who-out.txt" 2> "$d/$who-err.txt") &
}
start host
host=$!
pids=$host
sleep 1
start client
client=$!
pids="$host $client"
wait "$client" || fail "the client exited with $?"
wait "$host" || fail "the host exited with $?"
pids=
sum() { sed -n "s|^script: shot $2 \([0-9a-f]*\)\$|\1|p" "$d/$1-out.txt"; }
for who in host client; do
    [ -n "$(sum $who menu-first)" ] || fail "$who: no first menu"
    [ "$(sum $who menu-first)" = "$(sum $who menu-last)" ] || fail "$who: did not come back to the main menu"
done
for f in host-alone host-go-alone host-both host-own-chat host-chat host-go client-both client-chat \
    client-cancelled; do
    [ -s "$d/$f.png" ] || fail "no picture $f"
done
same() { cmp -s "$d/$1.png" "$d/$2.png"; }
same host-both host-alone && fail "the client does not show in the host's lobby"
same host-both client-both || fail "the two lobbies show different players"
same host-own-chat host-chat && fail "the client's chat line did not reach the host"
same host-chat client-chat || fail "the two chat logs differ"
same host-go host-go-alone && fail "the start button did not come up with both players ready"
exit 0
