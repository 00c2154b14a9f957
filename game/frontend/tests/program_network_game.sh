#!/bin/sh
# Two copies of the game headless on 127.0.0.1, each with its own runtime folder and demo data, driven by
# message scripts. The host opens the network menu ('m', 'h') and hosts; the client ('m', 'j') finds the
# session, joins and renames itself. Both lobbies must show the same two players and the chat line each
# sends must reach the other. Once both are ready the host's start button comes up and starts the game:
# both sides play the same level, their F1 standings show the same rows, and when the host quits ('q',
# 'y') both come back to the lobby. The host then goes back to the main menu, the client is told the host
# cancelled and follows; both quit and exit 0. Neither side may ask for anything the demo data lacks.
# The scripts meet at WAIT lines: this script creates each awaited file once the other side's log shows
# the shot taken before it, so a slow machine only makes the run longer. The client looks for the session
# once the host has it.
# Usage: program_network_game.sh <demo_data> <GP2> <port>.
demo_data=$1
program=$2
export GP2_NET_HOST=127.0.0.1 GP2_NET_PORT=$3 GP2_HEADLESS=1
. "$(dirname "$0")/../../session/tests/process_harness.sh"
# lParam is y << 16 | x: the name entry at (30, 306), the chat entry at (330, 226), the ready button at
# (95, 410), the start button at (415, 410). Shots write the second slot, the client's (20,70 to 310,100),
# the chat log (320,40 to 584,210), the start button (340,400 to 490,420), the game view (0,0 to 640,440)
# and the standings' rows (180,50 to 470,110) as pictures.
cat > "$d/host-script.txt" << SCRIPT
6700 SHOT menu-first
6800 WM_CHAR 109 0              # m: the network menu
7300 WM_CHAR 104 0              # h: host
7900 WM_CHAR 13 0               # Enter: host the session
8600 SHOT $d/host-alone.png 20,70,310,100,1
8650 SHOT $d/host-go-alone.png 340,400,490,420,1
8700 SHOT hosting
8800 WAIT $d/client-named
9300 SHOT $d/host-both.png 20,70,310,100,1
9400 WM_LBUTTONDOWN 1 14811466  # the chat entry
9450 WM_LBUTTONUP 0 14811466
9500 WM_CHAR 104 0              # h
9550 WM_CHAR 105 0              # i
9600 WM_KEYDOWN 13 0            # Enter sends it
9650 WM_KEYUP 13 0
9900 SHOT $d/host-own-chat.png 320,40,584,210,1
9950 SHOT host-chatted
10000 WAIT $d/client-ready
10300 SHOT $d/host-chat.png 320,40,584,210,1
10400 WM_LBUTTONDOWN 1 26869855 # ready
10450 WM_LBUTTONUP 0 26869855
11200 SHOT $d/host-go.png 340,400,490,420,1
11250 SHOT $d/host-lobby-view.png 0,0,640,440,1
11300 WM_LBUTTONDOWN 1 26870175 # start
11350 WM_LBUTTONUP 0 26870175
11400 SHOT host-started
11500 WAIT $d/client-playing
12000 SHOT $d/host-play.png 0,0,640,440,1
12100 WM_KEYDOWN 122 0          # F11: the level's name (keys in play are held for the polls to see them)
12400 WM_KEYUP 122 0
12500 WM_KEYDOWN 112 0          # F1: the standings
12800 WM_KEYUP 112 0
13800 SHOT $d/host-standings.png 180,50,470,110,1
13900 WM_KEYDOWN 27 0           # Escape closes them
13950 WM_KEYUP 27 0
14400 SHOT host-standings-closed
14500 WAIT $d/client-standings
14600 WM_KEYDOWN 27 0           # Escape: the pause menu
14900 WM_KEYUP 27 0
15400 WM_CHAR 113 0             # q: quit, 'y': yes
15800 WM_CHAR 121 0
16800 SHOT $d/host-lobby-again.png 20,70,310,100,1
16850 SHOT host-back
16900 WAIT $d/client-back
17000 WM_CHAR 27 0              # Escape: the main menu
17800 SHOT menu-last
18000 WM_CHAR 113 0             # q
60000 WM_CLOSE 0 0
SCRIPT
cat > "$d/client-script.txt" << SCRIPT
6700 SHOT menu-first
6800 WM_CHAR 109 0              # m: the network menu
6900 WAIT $d/hosted
7200 WM_CHAR 106 0              # j: join
9100 WM_CHAR 13 0               # Enter: join the session found
10200 WM_LBUTTONDOWN 1 20054046 # the name entry
10250 WM_LBUTTONUP 0 20054046
10300 WM_CHAR 88 0              # X
10350 WM_KEYDOWN 13 0           # Enter stores the name
10400 WM_KEYUP 13 0
10700 SHOT client-named
10800 WAIT $d/host-chatted
11000 SHOT $d/client-both.png 20,70,310,100,1
11100 WM_LBUTTONDOWN 1 14811466 # the chat entry
11150 WM_LBUTTONUP 0 14811466
11200 WM_CHAR 121 0             # y
11250 WM_CHAR 111 0             # o
11300 WM_KEYDOWN 13 0           # Enter sends it
11350 WM_KEYUP 13 0
11800 SHOT $d/client-chat.png 320,40,584,210,1
11900 WM_LBUTTONDOWN 1 26869855 # ready
11950 WM_LBUTTONUP 0 26869855
12250 SHOT $d/client-lobby-view.png 0,0,640,440,1
12300 SHOT client-ready
12400 WAIT $d/host-started
15400 SHOT $d/client-play.png 0,0,640,440,1
15450 WM_KEYDOWN 122 0          # F11: the level's name
15750 WM_KEYUP 122 0
15800 SHOT client-playing
15900 WAIT $d/host-standings-closed
16000 WM_KEYDOWN 112 0          # F1: the standings
16300 WM_KEYUP 112 0
17300 SHOT $d/client-standings.png 180,50,470,110,1
17400 WM_KEYDOWN 27 0           # Escape closes them
17450 WM_KEYUP 27 0
17800 SHOT client-standings
17900 WAIT $d/host-back
18400 SHOT $d/client-lobby-again.png 20,70,310,100,1
18450 SHOT client-back
18500 WAIT $d/host-left
18700 SHOT $d/client-cancelled.png 160,170,480,310,1
18800 WM_LBUTTONDOWN 1 17826036 # the notice's button: the main menu
18850 WM_LBUTTONUP 0 17826036
19500 SHOT menu-last
19700 WM_CHAR 113 0             # q
60000 WM_CLOSE 0 0
SCRIPT
make_copies host client
start_copy host
host=$started
start_copy client
client=$started
meet host hosting hosted
meet client client-named client-named
meet host host-chatted host-chatted
meet client client-ready client-ready
meet host host-started host-started
meet client client-playing client-playing
meet host host-standings-closed host-standings-closed
meet client client-standings client-standings
meet host host-back host-back
meet client client-back client-back
# The host leaves the session once the client is back in the lobby.
wait_for "$d/host-out.txt" 250 "^script: shot menu-last " || fail "the host never reached its main menu"
: > "$d/host-left"
wait "$client" || fail "the client exited with $?"
wait "$host" || fail "the host exited with $?"
pids=
sum() { sed -n "s|^script: shot $2 \([0-9a-f]*\)\$|\1|p" "$d/$1-out.txt"; }
for who in host client; do
    [ -n "$(sum $who menu-first)" ] || fail "$who: no first menu"
    [ "$(sum $who menu-first)" = "$(sum $who menu-last)" ] || fail "$who: did not come back to the main menu"
done
for f in host-alone host-go-alone host-both host-own-chat host-chat host-go host-lobby-view host-play host-standings \
    host-lobby-again client-both client-chat client-lobby-view client-play client-standings client-lobby-again \
    client-cancelled; do
    [ -s "$d/$f.png" ] || fail "no picture $f"
done
same() { cmp -s "$d/$1.png" "$d/$2.png"; }
same host-both host-alone && fail "the client does not show in the host's lobby"
same host-both client-both || fail "the two lobbies show different players"
same host-own-chat host-chat && fail "the client's chat line did not reach the host"
same host-chat client-chat || fail "the two chat logs differ"
same host-go host-go-alone && fail "the start button did not come up with both players ready"
[ "$(sum host hosting)" != "$(sum host host-started)" ] || fail "the host's start button did not start the game"
# F11 puts the level's name on stderr; each side's view follows its own player.
[ -s "$d/host-err.txt" ] && grep -qxF -f "$d/host-err.txt" "$d/client-err.txt" ||
    fail "the two sides do not play the same level"
same host-play host-lobby-view && fail "the host's game view was never drawn"
same client-play client-lobby-view && fail "the client's game view was never drawn"
same host-standings client-standings || fail "the two sides' standings differ"
same host-lobby-again host-both || fail "the host did not come back to its lobby with both players"
same client-lobby-again host-both || fail "the client did not come back to the lobby with both players"
# Nothing either side asked for is missing from the demo data; the standings' layout was opened.
. "$(dirname "$0")/../../../tools/demo/tests/request_check.sh"
for who in host client; do
    check_requests GP2 "$d/$who-requests.log" "$d/$who-err.txt" "$d/$who" || fail "$who: requests"
    check_layouts "$d/$who-requests.log" 504 516 || fail "$who: layouts"
done
exit 0
