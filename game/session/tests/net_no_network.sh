#!/bin/sh
# In a network namespace without a usable interface, networking fails cleanly and single play goes
# on. Skipped (77) where no namespace can be made.
# Usage: net_no_network.sh <net_driver> <port>
driver=$1
export GP2_NET_HOST=127.0.0.1 GP2_NET_PORT=$2
command -v unshare > /dev/null 2>&1 || exit 77
unshare -rn true 2> /dev/null || exit 77
out=$(timeout 20 unshare -rn "$driver" nonet 2>&1)
status=$?
echo "$out"
[ $status -eq 0 ] || { echo "FAILED: exit $status"; exit 1; }
echo "$out" | grep -q '^sessions 0$' || { echo "FAILED: a session was found"; exit 1; }
echo "$out" | grep -q '^join failed$' || { echo "FAILED: the join did not fail"; exit 1; }
echo "$out" | grep -q '^delivered$' || { echo "FAILED: single play stopped"; exit 1; }
exit 0
