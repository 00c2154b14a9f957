#!/bin/sh
# A host and three clients in separate processes on 127.0.0.1 over the real transport: the clients
# find the session by the query, join, and exchange guaranteed and plain messages with the host; a
# client killed with SIGKILL becomes a leave on the host within the peer time-out; a killed host
# gives the remaining clients message 60.
# Usage: net_processes.sh <net_driver> <port>
driver=$1
export GP2_NET_HOST=127.0.0.1 GP2_NET_PORT=$2
. "$(dirname "$0")/process_harness.sh"

background host "$driver" host "$d/stop"
host=$started
wait_for "$d/host.txt" 50 '^hosting' || fail "the host did not start"

for c in 1 2 3; do
    background "c$c" "$driver" client "c$c"
    eval "client$c=$started"
done
for c in 1 2 3; do
    wait_for "$d/c$c.txt" 100 '^ready' || fail "client $c did not join"
done
wait_for "$d/host.txt" 50 '^greeted' || fail "the host did not hear every client"
for c in 1 2 3; do
    id=$(sed -n 's/^id //p' "$d/c$c.txt")
    grep -q "^joined $id\$" "$d/host.txt" || fail "no join of client $c ($id)"
    grep -q "^text $id hello from c$c\$" "$d/host.txt" || fail "no plain text from client $c"
    grep -q "^loaded $id\$" "$d/host.txt" || fail "no guaranteed message from client $c"
    wait_for "$d/c$c.txt" 50 '^start' || fail "client $c missed the guaranteed start"
    grep -q '^table 4$' "$d/c$c.txt" || fail "client $c never saw the full table"
done
# The plain greeting may be lost on a busy machine, but never reaches a client twice.
for c in 1 2 3; do
    [ "$(grep -c '^text 1 welcome$' "$d/c$c.txt")" -le 1 ] || fail "client $c got the greeting twice"
done

id1=$(sed -n 's/^id //p' "$d/c1.txt")
kill -9 "$client1"
wait_for "$d/host.txt" 100 "^left $id1\$" || fail "the killed client did not leave the host"

kill -9 "$host"
for c in 2 3; do
    wait_for "$d/c$c.txt" 100 '^hostgone' || fail "client $c did not learn that the host went"
done
eval "wait \$client2" || fail "client 2 did not end cleanly"
eval "wait \$client3" || fail "client 3 did not end cleanly"
exit 0
