#!/bin/sh
# A host and a client in separate processes on 127.0.0.1: the host runs scripted steps of a level and
# sends their bundles; the client's world must end equal to the host's. The second run sends a loose
# level file in chunks first, which must arrive whole.
# Usage: world_sync_processes.sh <world_sync_driver> <port> <steps>
driver=$1
export GP2_NET_HOST=127.0.0.1 GP2_NET_PORT=$2
steps=$3
. "$(dirname "$0")/process_harness.sh"
run() {
    tag=$1
    shift
    background "host-$tag" "$driver" host "$steps" $hostfile
    host=$started
    wait_for "$d/host-$tag.txt" 50 '^hosting' || fail "$tag: the host did not start"
    mkdir -p "$d/user-$tag"
    background "client-$tag" "$driver" client "$d/user-$tag" "$@"
    client=$started
    wait "$client" || fail "$tag: the client failed"
    wait "$host" || fail "$tag: the host failed"
    pids=
    h=$(sed -n 's/^checksum //p' "$d/host-$tag.txt")
    c=$(sed -n 's/^checksum //p' "$d/client-$tag.txt")
    [ -n "$h" ] || fail "$tag: no host checksum"
    [ "$h" = "$c" ] || fail "$tag: the worlds differ: host $h, client $c"
}

hostfile=
run plain
# A 5000-byte level file: three chunks.
head -c 5000 /dev/urandom > "$d/loose.lvl"
hostfile="$d/loose.lvl"
run file loose.lvl 5000
hf=$(sed -n 's/^file //p' "$d/host-file.txt")
cf=$(sed -n 's/^file //p' "$d/client-file.txt")
[ "$hf" = "$cf" ] || fail "the level file differs: host $hf, client $cf"
[ -f "$d/user-file/Downloaded Levels/loose.lvl" ] || fail "the level file is not in its folder"
exit 0
