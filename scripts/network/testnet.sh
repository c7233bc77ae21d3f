#!/bin/bash
# Test hosts: network namespaces joined by one bridge, with phone-grade links where asked.
#
#   testnet.sh up NET [--owner PID] HOST[=DELAY+JITTER] ...  make the hosts (root only)
#   testnet.sh up-profile NET PROFILE [--owner PID] HOST ...  the same, c1 and c2 on PROFILE's links
#   testnet.sh fault NET PROFILE      start PROFILE's fault now (a cut, healed by itself later)
#   testnet.sh addr NET HOST          the host's address
#   testnet.sh ns NET HOST            the host's namespace, for `ip netns exec`
#   testnet.sh loss NET HOST PERCENT  drops that share of packets, each way, at random
#   testnet.sh drop-every NET HOST N  drops every Nth packet the host sends, nothing it receives
#   testnet.sh cut NET HOST [PEER...] cuts the host off (from the peers only, when named)
#   testnet.sh heal NET HOST          undoes cut
#   testnet.sh down NET               stops what runs in the hosts and removes them
#   testnet.sh sweep                  removes every net whose owner is gone
#   testnet.sh profiles               the named link profiles
#
# Every host sits in a namespace of its own, "arcnet-NET-HOST", with one interface on the net's
# bridge, which lives in a namespace of its own too ("arcnet-NET-sw"): nothing reaches the
# machine's own network, and nets made side by side do not see each other. A host with a delay
# (milliseconds each way) is joined through vde2, as this kernel has no netem: a vde_switch
# owns the host's tap, another the bridge's, and a wirefilter between them holds each frame
# back, in order. Loss, cuts and drops are nftables rules in the host's namespace.
#
# A net is removed by `down`, by a watcher when its owner process ends (killed or not), and by
# the sweep every `up` starts with.
set -euo pipefail

readonly PREFIX=arcnet
readonly STATE_ROOT=/run/$PREFIX
readonly SUBNET=10.213.0

die() {
    echo "testnet: $*" >&2
    exit 1
}

state() { echo "$STATE_ROOT/$1"; }
sw_ns() { echo "$PREFIX-$1-sw"; }
host_ns() { echo "$PREFIX-$1-$2"; }

# Link profiles: the links of the two clients c1 and c2 (DELAY+JITTER each way, so that the
# round trip is the profile's figure; loss in percent each way) and the fault started mid-match.
profile_links() {
    case "$1" in
    wifi) echo "c1=10+2.5 c2=10+2.5" ;;
    4g) echo "c1=40+15 c2=40+15" ;;
    3g) echo "c1=150+50 c2=150+50" ;;
    4g-3g) echo "c1=40+15 c2=150+50" ;;
    cut5 | cut15 | redis-cut | drop20) echo "c1=10+2.5 c2=10+2.5" ;;
    *) die "no profile $1 (see: testnet.sh profiles)" ;;
    esac
}
profile_loss() {
    case "$1" in
    4g) echo "c1=0.5 c2=0.5" ;;
    3g) echo "c1=3 c2=3" ;;
    4g-3g) echo "c1=0.5 c2=3" ;;
    *) echo "" ;;
    esac
}

profiles() {
    cat <<'EOF'
wifi       good Wi-Fi: 20 ms +- 5 round trip
4g         4G: 80 ms +- 30 round trip, 0.5 % loss
3g         poor 3G: 300 ms +- 100 round trip, 3 % loss
4g-3g      c1 on 4G, c2 on poor 3G
cut5       Wi-Fi, c2 cut off for 5 s mid-match
cut15      Wi-Fi, c2 cut off for 15 s mid-match (past the rejoin window)
redis-cut  Wi-Fi, every relay host (relay, n1, n2, n3) cut off from redis for 8 s
drop20     Wi-Fi, c2 drops every 20th packet it sends, none it receives
EOF
}

require_root() {
    [[ $(id -u) == 0 ]] || die "needs root (network namespaces)"
    command -v nft >/dev/null || die "needs nftables (scripts/deps.sh)"
}

alive() { [[ -n $1 ]] && kill -0 "$1" 2>/dev/null; }

wait_for() { # tries a command for up to 5 s
    local i
    for i in $(seq 50); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

link_host() { # NET HOST INDEX DELAY
    local net=$1 host=$2 index=$3 delay=$4
    local ns sw dir
    ns=$(host_ns "$net" "$host")
    sw=$(sw_ns "$net")
    dir=$(state "$net")
    [[ ${#host} -le 12 && $host =~ ^[a-z0-9]+$ ]] || die "host names are up to 12 letters or digits"
    ip netns add "$ns"
    ip -n "$ns" link set lo up
    if [[ -z $delay ]]; then
        ip -n "$sw" link add "p-$host" type veth peer name eth0 netns "$ns"
        ip -n "$sw" link set "p-$host" master br0 up
    else
        [[ $delay =~ ^[0-9.]+(\+[0-9.]+)?$ ]] || die "a delay is MS or MS+JITTER, not $delay"
        ip netns exec "$ns" vde_switch -s "$dir/$host-h" -t eth0 -d -p "$dir/$host-h.pid" \
            </dev/null >>"$dir/vde.log" 2>&1
        ip netns exec "$sw" vde_switch -s "$dir/$host-s" -t "t-$host" -d -p "$dir/$host-s.pid" \
            </dev/null >>"$dir/vde.log" 2>&1
        wait_for ip -n "$ns" link show eth0 || die "no tap for $host"
        wait_for ip -n "$sw" link show "t-$host" || die "no bridge tap for $host"
        ip -n "$sw" link set "t-$host" master br0 up
        wirefilter -v "$dir/$host-h:$dir/$host-s" -d "$delay" --daemon \
            --pidfile "$dir/$host-w.pid" </dev/null >>"$dir/vde.log" 2>&1
    fi
    ip -n "$ns" addr add "$SUBNET.$((10 + index))/24" dev eth0
    ip -n "$ns" link set eth0 up
    echo "$host $SUBNET.$((10 + index))" >>"$dir/hosts"
}

up() {
    local net=$1
    shift
    local owner=$PPID
    if [[ ${1:-} == --owner ]]; then
        owner=$2
        shift 2
    fi
    require_root
    [[ $net =~ ^[a-z0-9]{1,10}$ ]] || die "a net's name is up to 10 letters or digits"
    sweep
    local dir sw
    dir=$(state "$net")
    sw=$(sw_ns "$net")
    [[ ! -e $dir ]] || die "net $net is up already"
    mkdir -p "$dir"
    echo "$owner" >"$dir/owner"
    # From here on a failure, or a signal, leaves nothing behind.
    trap 'down "$net" >/dev/null 2>&1 || true' EXIT
    ip netns add "$sw" || die "cannot make network namespaces here"
    ip -n "$sw" link set lo up
    ip -n "$sw" link add br0 type bridge
    ip -n "$sw" link set br0 up
    local index=0 wiring
    for wiring in "$@"; do
        link_host "$net" "${wiring%%=*}" "$index" "$([[ $wiring == *=* ]] && echo "${wiring#*=}")"
        index=$((index + 1))
    done
    # The watcher removes the net once its owner is gone, even when the owner was killed.
    setsid "$0" watch "$net" "$owner" </dev/null >/dev/null 2>&1 &
    wait_for_mesh "$net" || die "the hosts of net $net do not reach each other"
    trap - EXIT
}

# The first host reaches every other before the net counts as up: a closed port answers.
wait_for_mesh() {
    local net=$1 first host address
    first=$(head -n1 "$(state "$net")/hosts" | cut -d' ' -f1)
    while read -r host address; do
        wait_for refused "$(host_ns "$net" "$first")" "$address" || return 1
    done <"$(state "$net")/hosts"
}

refused() {
    local answer
    answer=$(timeout 1 ip netns exec "$1" bash -c "exec 3<>/dev/tcp/$2/9" 2>&1) || true
    [[ $answer == *refused* ]]
}

up_profile() {
    local net=$1 profile=$2
    shift 2
    local owner=()
    if [[ ${1:-} == --owner ]]; then
        owner=(--owner "$2")
        shift 2
    fi
    local links wirings=() host
    links=" $(profile_links "$profile") "
    for host in "$@"; do
        if [[ $links == *" $host="* ]]; then
            local rest=${links#* $host=}
            wirings+=("$host=${rest%% *}")
        else
            wirings+=("$host")
        fi
    done
    up "$net" "${owner[@]}" "${wirings[@]}"
    local pair
    for pair in $(profile_loss "$profile"); do
        has_host "$net" "${pair%%=*}" && loss "$net" "${pair%%=*}" "${pair#*=}"
    done
    if [[ $profile == drop20 ]] && has_host "$net" c2; then drop_every "$net" c2 20; fi
    return 0
}

has_host() { grep -q "^$2 " "$(state "$1")/hosts" 2>/dev/null; }

addr() {
    has_host "$1" "$2" || die "no host $2 in net $1"
    grep "^$2 " "$(state "$1")/hosts" | cut -d' ' -f2
}

# The host's own rules live in table "arcnet"; cuts in "arcnet_cut", so that heal removes
# them alone.
ensure_table() { # NS TABLE
    ip netns exec "$1" nft -f - <<EOF
table inet $2 {
    chain in { type filter hook input priority 0; iifname "lo" accept; }
    chain out { type filter hook output priority 0; oifname "lo" accept; }
}
EOF
}

loss() {
    local ns share
    ns=$(host_ns "$1" "$2")
    has_host "$1" "$2" || die "no host $2 in net $1"
    # numgen draws from 0..9999, so the share is kept to hundredths of a percent.
    share=$(awk -v p="$3" 'BEGIN { if (p < 0 || p > 100) exit 1; printf "%d", p * 100 }') ||
        die "a loss is a percentage"
    ensure_table "$ns" "$PREFIX"
    ip netns exec "$ns" nft add rule inet "$PREFIX" in numgen random mod 10000 lt "$share" drop
    ip netns exec "$ns" nft add rule inet "$PREFIX" out numgen random mod 10000 lt "$share" drop
}

drop_every() {
    local ns
    ns=$(host_ns "$1" "$2")
    has_host "$1" "$2" || die "no host $2 in net $1"
    [[ $3 =~ ^[0-9]+$ && $3 -ge 2 ]] || die "drop-every takes N >= 2"
    ensure_table "$ns" "$PREFIX"
    ip netns exec "$ns" nft add rule inet "$PREFIX" out numgen inc mod "$3" 0 drop
}

cut_off() {
    local net=$1 host=$2
    shift 2
    local ns peer
    ns=$(host_ns "$net" "$host")
    has_host "$net" "$host" || die "no host $host in net $net"
    ensure_table "$ns" "${PREFIX}_cut"
    if [[ $# == 0 ]]; then
        ip netns exec "$ns" nft add rule inet "${PREFIX}_cut" in drop
        ip netns exec "$ns" nft add rule inet "${PREFIX}_cut" out drop
    fi
    for peer in "$@"; do
        ip netns exec "$ns" nft add rule inet "${PREFIX}_cut" in ip saddr "$(addr "$net" "$peer")" drop
        ip netns exec "$ns" nft add rule inet "${PREFIX}_cut" out ip daddr "$(addr "$net" "$peer")" drop
    done
}

heal() {
    ip netns exec "$(host_ns "$1" "$2")" nft delete table inet "${PREFIX}_cut" 2>/dev/null || true
}

# Cuts now and heals SECONDS later by itself; the healing goes with the net when it is removed.
timed_cut() { # NET SECONDS HOST [PEER...]
    local net=$1 seconds=$2 host=$3
    shift 3
    cut_off "$net" "$host" "$@"
    setsid bash -c "sleep $seconds; '$0' heal '$net' '$host'" </dev/null >/dev/null 2>&1 &
    echo $! >>"$(state "$net")/healers"
}

fault() {
    local net=$1 profile=$2 host
    profile_links "$profile" >/dev/null
    case "$profile" in
    cut5) timed_cut "$net" 5 c2 ;;
    cut15) timed_cut "$net" 15 c2 ;;
    redis-cut)
        for host in relay n1 n2 n3; do
            if has_host "$net" "$host"; then timed_cut "$net" 8 "$host" redis; fi
        done
        ;;
    esac
}

kill_pidfile() {
    local pid
    pid=$(cat "$1" 2>/dev/null || true)
    if alive "$pid"; then kill "$pid" 2>/dev/null || true; fi
}

down() {
    local net=$1 dir ns pid file
    dir=$(state "$net")
    for file in "$dir"/*.pid "$dir/healers"; do
        [[ -e $file ]] || continue
        while read -r pid; do
            if alive "$pid"; then kill "$pid" 2>/dev/null || true; fi
        done <"$file"
    done
    for ns in $(ip netns list | awk '{print $1}' | grep "^$PREFIX-$net-" || true); do
        # What still runs in a host (a server a killed test left) ends with it.
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
        ip netns del "$ns" 2>/dev/null || true
    done
    rm -rf "$dir"
}

sweep() {
    local dir net ns
    mkdir -p "$STATE_ROOT"
    for dir in "$STATE_ROOT"/*/; do
        [[ -d $dir ]] || continue
        net=$(basename "$dir")
        alive "$(cat "$dir/owner" 2>/dev/null || true)" || down "$net"
    done
    # Namespaces of ours whose state is gone (a machine that lost /run in between).
    for ns in $(ip netns list | awk '{print $1}' | grep "^$PREFIX-" || true); do
        net=${ns#"$PREFIX"-}
        net=${net%%-*}
        [[ -d $STATE_ROOT/$net ]] || down "$net"
    done
}

watch_owner() {
    local net=$1 owner=$2
    while alive "$owner" && [[ -d $(state "$net") ]]; do sleep 1; done
    [[ -d $(state "$net") ]] && down "$net"
    return 0
}

main() {
    local command=${1:-}
    [[ $# -gt 0 ]] && shift
    case "$command" in
    up) up "$@" ;;
    up-profile) up_profile "$@" ;;
    fault) fault "$@" ;;
    addr) addr "$@" ;;
    ns) has_host "$1" "$2" && host_ns "$1" "$2" ;;
    loss) loss "$@" ;;
    drop-every) drop_every "$@" ;;
    cut) cut_off "$@" ;;
    heal) heal "$@" ;;
    down) down "$@" ;;
    sweep) sweep ;;
    watch) watch_owner "$@" ;;
    profiles) profiles ;;
    *)
        sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
        exit 2
        ;;
    esac
}

main "$@"
