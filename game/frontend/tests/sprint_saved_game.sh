# Sourced by the walk scripts: sprint_saved_game <path> writes a saved game of the time-trial set (a set
# without a hub): its tag (kind 40, version 23), set 18020 at its first level with 3 lives, and the built-in
# progress table (set id, kind, entered, completed per set). Each byte is written as an octal escape, the
# form every printf knows.
sprint_saved_game() {
    progress() { printf '\\%03o\\%03o\\000\\000\\%03o\\000\\000\\000\\000\\000' $(($1 & 255)) $(($1 >> 8)) "$2"; }
    {
        printf '\027\050\176\353\144\106\000\000\000\000\003'
        for entry in "18008 4" "18010 6" "18000 1" "18001 1" "18003 1" "18004 1" "18002 1" "18005 2" "18006 3"; do
            printf "$(progress $entry)"
        done
    } > "$1"
}
