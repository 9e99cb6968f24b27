#!/usr/bin/env bash
# A company network inside network namespaces: a server running a Firebird instance of
# its own (its own root, lock and temporary folders), three workstations joined by a
# bridge on 10.251.0.0/24, the third behind a VDE cable whose delay wirefilter sets.
# The server is set up by the set-up script's own functions; the test program then runs
# inside the server's namespace and drives the workstations. Everything is removed at
# the end, whatever happens.
# Usage: company_network.sh SOURCE_DIR TEST_PROGRAM KOVA_BATCH_DIR LAN_DIALOG_TEST
set -euo pipefail
SRC=$1 TEST=$2 BATCH=$3 DIALOG=$4

fail() { echo "company_network: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || fail "must run as root (network namespaces); it cannot run here"
for tool in ip nft smbd smbclient vde_switch wirefilter isql-fb; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/packages.txt); it cannot run here"
done

P=kv$$
NS_LAN=${P}lan NS_SRV=${P}srv NS_W1=${P}w1 NS_W2=${P}w2 NS_W3=${P}w3
WORK=$(mktemp -d /tmp/kova-network.XXXXXX)
chmod 755 "$WORK"

cleanup() {
    set +e
    local pid
    for pidfile in "$WORK"/fb/firebird.pid "$WORK"/samba/pid/*.pid "$WORK"/*.vpid; do
        [ -f "$pidfile" ] || continue
        pid=$(cat "$pidfile")
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    # Whatever a namespace still runs ends with it.
    for ns in "$NS_SRV" "$NS_W1" "$NS_W2" "$NS_W3" "$NS_LAN"; do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
        ip netns del "$ns" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

ip netns add "$NS_LAN" || fail "ip netns add is refused here: this test needs network namespaces"
for ns in "$NS_SRV" "$NS_W1" "$NS_W2" "$NS_W3"; do ip netns add "$ns"; done
for ns in "$NS_LAN" "$NS_SRV" "$NS_W1" "$NS_W2" "$NS_W3"; do ip -n "$ns" link set lo up; done
ip -n "$NS_LAN" link add br0 type bridge
ip -n "$NS_LAN" link set br0 up
plug() { # plug NAMESPACE PORT ADDRESS: a veth cable from the namespace to the bridge
    ip -n "$NS_LAN" link add "$2" type veth peer name eth0 netns "$1"
    ip -n "$NS_LAN" link set "$2" master br0 up
    ip -n "$1" addr add "$3/24" dev eth0
    ip -n "$1" link set eth0 up
}
plug "$NS_SRV" p2 10.251.0.2
plug "$NS_W1" p11 10.251.0.11
plug "$NS_W2" p12 10.251.0.12

# The third workstation's cable: a VDE switch on each side, wirefilter between them.
ip netns exec "$NS_W3" vde_switch -d -s "$WORK/vw3" -p "$WORK/sw3.vpid" -t tap0
ip netns exec "$NS_LAN" vde_switch -d -s "$WORK/vlan" -p "$WORK/swlan.vpid" -t p13
for _ in $(seq 50); do ip -n "$NS_LAN" link show p13 >/dev/null 2>&1 && ip -n "$NS_W3" link show tap0 >/dev/null 2>&1 && break; sleep 0.1; done
ip -n "$NS_LAN" link set p13 master br0 up
ip -n "$NS_W3" addr add 10.251.0.13/24 dev tap0
ip -n "$NS_W3" link set tap0 up
# The test program sets the cable's delay by starting this again with "-d MS+JITTER".
export KOVA_NET_WIRE="wirefilter -v $WORK/vw3:$WORK/vlan --daemon --pidfile $WORK/wire.vpid"
$KOVA_NET_WIRE

# The server, as scripts/setup.sh --server makes it, with settings of its own.
export KOVA_SETTINGS=$WORK/server.conf FIREBIRD_ROOT=$WORK/fb KOVA_SHARE_ROOT=$WORK/samba
export KOVA_NET_WORK=$WORK KOVA_NET_W1=$NS_W1 KOVA_NET_W2=$NS_W2 KOVA_NET_W3=$NS_W3 KOVA_NET_BATCH=$BATCH
export KOVA_NET_DIALOG=$DIALOG KOVA_NET_SOURCE=$SRC
ip netns exec "$NS_SRV" bash -c '
    source "$1/scripts/common.sh"
    source "$1/scripts/network.sh"
    write_settings
    set_setting database statement_timeout 10
    prepare_firebird_root
    apply_keepalive
    start_firebird restart
    open_firewall 10.251.0.0/24
    folder=$KOVA_NET_WORK/KOVA_ZEVIZEDEZ
    mkdir -p "$folder"
    chgrp firebird "$folder"
    chmod 2775 "$folder"
    "$KOVA_NET_BATCH/kova-batch" init --folder "$folder" >/dev/null
    create_program_login "$folder/KOVA_ZEVIZEDEZ.FDB"
    share_folder "$folder" 10.251.0.0/24
    write_workstation_settings "$folder"
' bash "$SRC"
for ns in "$NS_W1" "$NS_W2" "$NS_W3"; do
    for _ in $(seq 50); do ip netns exec "$ns" bash -c '(exec 3<>/dev/tcp/10.251.0.2/3050)' 2>/dev/null && break; sleep 0.1; done
done
echo "== network ready: server 10.251.0.2, workstations .11 .12 .13"
ip netns exec "$NS_SRV" "$TEST" "${@:5}"
