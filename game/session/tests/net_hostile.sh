#!/bin/sh
# A client sends truncated, oversized, wrong-size-field, forged-sender, unknown-type, host-only and
# wildcard-sequence messages, some in floods, and acknowledges level chunks never sent; the host runs on,
# applies none of them and counts every one. Then a client floods plain texts and is killed part-way: the
# host drops it and plays on, and a normal client can still join and talk afterwards.
# Usage: net_hostile.sh <net_driver> <port> [seconds]
driver=$1
seconds=${3:-4}
export GP2_NET_HOST=127.0.0.1 GP2_NET_PORT=$2
. "$(dirname "$0")/process_harness.sh"

background host "$driver" host "$d/stop"
host=$started
wait_for "$d/host.txt" 50 '^hosting' || fail "the host did not start"
timeout $((seconds + 20)) "$driver" hostile "$seconds" > "$d/hostile.txt" 2>&1 || fail "the hostile client failed"
kill -0 "$host" 2> /dev/null || fail "the host ended"

background flood "$driver" flood 30
flood=$started
wait_for "$d/flood.txt" 100 '^flooding' || fail "the flooding client did not join"
sleep 1
kill -9 "$flood"
flooder=$(sed -n 's/^flooding //p' "$d/flood.txt")
wait_for "$d/host.txt" 100 "^left $flooder\$" || fail "the host did not drop the vanished client"
kill -0 "$host" 2> /dev/null || fail "the host ended after the flood"

background good "$driver" client good
wait_for "$d/good.txt" 100 '^ready' || fail "a client could not join after the attack"
wait_for "$d/host.txt" 50 '^text .* hello from good$' || fail "the host no longer hears its clients"
touch "$d/stop"
wait_for "$d/host.txt" 50 '^summary' || fail "no summary"

sent=$(sed -n 's/^sent //p' "$d/hostile.txt")
[ -n "$sent" ] && [ "$sent" -gt 0 ] || fail "nothing was sent"
line=$(grep '^summary' "$d/host.txt")
drops=$(echo "$line" | sed -n 's/^summary drops \([0-9]*\) .*/\1/p')
[ "$drops" = "$sent" ] || fail "the host counted $drops drops of $sent"
# The attacker has left by now; nobody else was touched.
echo "$line" | grep -q ' refused 0 active 1 players Host good$' || fail "something was applied: $line"
grep -Eq '^(start|message 51|left 1)$' "$d/host.txt" && fail "the host applied a forbidden message"
exit 0
