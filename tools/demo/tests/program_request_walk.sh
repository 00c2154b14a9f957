#!/bin/sh
# The game headless on the demo data with its request log on, driven by a message script through its
# screens: the title movie, the main menu, the options and controls, the training set's first level with
# the pause menu, its options and a typed developer code, the level walked to its end and the next level
# to the set's end; a typed code's level-end screen and its movie; the session browser and, after another
# code, the network lobby as host with its picture (a network game and its standings need a second
# program: the network game test logs those); a saved time-trial game walked to the best-time screen.
# Nothing the game asks for may be missing and no message box may show; each screen's layout must have
# been opened.
# Usage: program_request_walk.sh <demo_data> <GP2> <port>.
demo_data=$1
program=$2
port=$3
. "$(dirname "$0")/request_check.sh"
. "$(dirname "$0")/../../../game/frontend/tests/sprint_saved_game.sh"
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$demo_data" "$d/data" > /dev/null || { echo "FAILED: demo data"; exit 1; }
cat > "$d/script.txt" <<SCRIPT
3000 SHOT title
6800 SHOT menu
7000 WM_CHAR 111 0              # o: the options
7800 SHOT options
8000 WM_CHAR 99 0               # c: the controls
8900 SHOT controls
9100 WM_CHAR 13 0               # Enter: back to the options
9800 WM_CHAR 27 0               # Escape: the main menu
10500 WM_CHAR 99 0              # c: quick start, the training set
11100 SHOT level1
11300 WM_KEYDOWN 27 0           # Escape: the pause menu
11350 WM_KEYUP 27 0
11700 SHOT pause
11900 WM_CHAR 111 0             # o: the options over the paused game
12300 SHOT pause-options
12500 WM_CHAR 27 0              # Escape: back to the pause menu
12700 WM_CHAR 100 0             # devmode: the developer keys
12750 WM_CHAR 101 0
12800 WM_CHAR 118 0
12850 WM_CHAR 109 0
12900 WM_CHAR 111 0
12950 WM_CHAR 100 0
13000 WM_CHAR 101 0
13100 WM_KEYDOWN 27 0           # the next Escape's release resumes
13150 WM_KEYUP 27 0
13300 WM_KEYDOWN 122 0          # F11: the level's name
13500 WM_KEYUP 122 0
13700 WM_KEYDOWN 105 0          # Pad 9 held: the first level's walk to its exit, then the second's
19900 WM_KEYUP 105 0
20400 SHOT menu-after
20600 WM_CHAR 116 0              # theend: the level-end screen with its movie
20680 WM_CHAR 104 0
20760 WM_CHAR 101 0
20840 WM_CHAR 101 0
20920 WM_CHAR 110 0
21000 WM_CHAR 100 0
22000 SHOT level-end
27000 WM_KEYUP 65 0             # a key stops what is left of the movie
28000 SHOT after-level-end
30100 WM_CHAR 109 0             # m, then j: the session browser
30500 WM_CHAR 106 0
31500 SHOT browser
33200 WM_CHAR 27 0              # Escape: the network menu, Escape: the main menu
34600 WM_CHAR 27 0
34800 WM_CHAR 121 0              # yearbook: the lobby's picture
34880 WM_CHAR 101 0
34960 WM_CHAR 97 0
35040 WM_CHAR 114 0
35120 WM_CHAR 98 0
35200 WM_CHAR 111 0
35280 WM_CHAR 111 0
35360 WM_CHAR 107 0
36600 WM_CHAR 109 0             # m, h and Enter: host a session
37500 WM_CHAR 104 0
38600 WM_CHAR 13 0
39400 SHOT hosting
39600 WM_CHAR 27 0              # Escape: the main menu
40400 WM_CHAR 115 0             # s, then l: load the saved game of the time-trial set
40800 WM_CHAR 108 0
FILE $d/sprint.gps
41800 SHOT sprint
42000 WM_KEYDOWN 105 0          # Pad 9 held: the walk to the exit, whose end shows the best time
46800 WM_KEYUP 105 0
47200 SHOT best
47400 WM_CLOSE 0 0              # the best time's fanfare holds the game; the window's close ends it
54000 WM_CLOSE 0 0
SCRIPT
sprint_saved_game "$d/sprint.gps"
cd "$d/data" || exit 1
GP2_HEADLESS=1 GP2_CD_ROOT="$d/data/GP2" GP2_SCRIPT="$d/script.txt" XDG_RUNTIME_DIR="$d" GP2_NET_HOST=127.0.0.1 \
    GP2_NET_PORT="$port" GP2_RESOURCE_LOG="$d/requests.txt" "$program" > "$d/out.txt" 2> "$d/err.txt"
status=$?
cat "$d/out.txt" "$d/err.txt"
[ -n "$GP2_KEEP_LOG" ] && cp "$d/requests.txt" "$GP2_KEEP_LOG"
[ "$status" -eq 0 ] || { echo "FAILED: exit status $status"; exit 1; }
check_requests GP2 "$d/requests.txt" "$d/err.txt" "$d" || exit 1
# The title movie, main menu, options, controls, session browser, lobby, pause menu, level end and best
# times.
check_layouts "$d/requests.txt" 508 501 502 503 504 506 511 512 517 || exit 1
exit 0
