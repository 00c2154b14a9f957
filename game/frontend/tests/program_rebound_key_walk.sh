#!/bin/sh
# The game over the demo data, driven by a message script. The first run: from the main menu 'o' opens the
# options and 'c' the controls, a click on the field of action 0 (up right, Pad 9 by default) and U bind it
# to U, Enter stores the bindings and goes back to the options, Escape to the main menu, and 'q' ends the
# program. "Config" must then hold U for action 0. The second run reads "Config" back: 'c' starts the
# training set; in its first level holding Pad 9 no longer moves the player, and holding U walks it through
# the exit into the second level. F11's trace of the player's cell tells whether it moved.
# Usage: program_rebound_key_walk.sh <demo_data> <GP2> [headless|xvfb].
walk_display=${3:-headless}
. "$(dirname "$0")/walk_harness.sh"
walk_setup "$1"
program=$2
# lParam is y << 16 | x.
cat > "$d/first.txt" <<SCRIPT
7600 SHOT menu
7800 WM_CHAR 111 0              # o: the options
8800 WM_CHAR 99 0               # c: the controls
9200 WM_LBUTTONDOWN 1 3932440   # (280, 60): the field of action 0
9250 WM_LBUTTONUP 0 3932440
9400 WM_KEYDOWN 85 0            # U
9450 WM_KEYUP 85 0
9700 SHOT controls
9900 WM_CHAR 13 0               # Enter stores and goes back to the options
10400 SHOT options
10600 WM_CHAR 27 0              # Escape: the main menu
11100 SHOT menu-again
11300 WM_CHAR 113 0             # q: the program ends
30000 WM_CLOSE 0 0
SCRIPT
walk_check "$program" "$d/first.txt" first menu controls options menu-again
[ "$(sum controls)" != "$(sum options)" ] || fail "the controls screen did not open"
[ "$(sum menu-again)" = "$(sum menu)" ] || fail "the main menu looks different on the way back"
# Action 0's key at offset 8 (little-endian), its neighbour action 1 still Pad 7.
key() { od -A n -t u2 -j $((8 + 2 * $1)) -N 2 "$d/data/Config" | tr -d ' '; }
[ "$(key 0)" = 85 ] || fail "Config holds key $(key 0) for action 0, not U"
[ "$(key 1)" = 103 ] || fail "Config holds key $(key 1) for action 1, not Pad 7"

# F11 shows the level's name; with GP2_TRACE=1 it also says the player's cell on stderr, and each level that
# begins says so there too.
cat > "$d/second.txt" <<SCRIPT
7800 WM_CHAR 99 0               # c: quick start, the training set
9800 WM_KEYDOWN 122 0           # F11: where the player stands
9900 WM_KEYUP 122 0
10100 WM_KEYDOWN 105 0          # Pad 9 held longer than the first level's walk takes: no longer bound
12100 WM_KEYUP 105 0
12400 WM_KEYDOWN 122 0          # F11: the player has not moved
12500 WM_KEYUP 122 0
12700 WM_KEYDOWN 85 0           # U held as long: the player walks up right through the exit
14700 WM_KEYUP 85 0
15300 WM_KEYDOWN 122 0          # F11: in the second level
15400 WM_KEYUP 122 0
15600 WM_CLOSE 0 0
40000 WM_CLOSE 0 0
SCRIPT
GP2_TRACE=1
export GP2_TRACE
walk_check "$program" "$d/second.txt" second
line() { grep '^gp2: \(level\|F11\): ' "$err" | sed -n "$1p"; }
[ "$(grep -c '^gp2: \(level\|F11\): ' "$err")" -eq 5 ] || fail "not two levels and three F11 lines"
case "$(line 1)" in 'gp2: level: set 18009 '*' level 1 '*) ;; *) fail "the training set did not begin" ;; esac
case "$(line 2)" in 'gp2: F11: '*' cell '*) ;; *) fail "no player's cell in the first level: $(line 2)" ;; esac
[ "$(line 3)" = "$(line 2)" ] || fail "the old key still moves the player: $(line 2), then $(line 3)"
case "$(line 4)" in 'gp2: level: set 18009 '*' level 2 '*) ;; *) fail "the rebound key did not walk the player to the exit" ;; esac
case "$(line 5)" in 'gp2: F11: '*' cell '*) ;; *) fail "no player's cell in the second level: $(line 5)" ;; esac
name() { line "$1" | sed 's/^gp2: F11: \("[^"]*"\).*/\1/'; }
[ "$(name 5)" != "$(name 2)" ] || fail "the second level has the first level's name $(name 2)"
exit 0
