#!/bin/bash
# The relay against mosquitto, and the relay's CPU per delivered event, with the players on a
# test host of their own and the servers on another, joined by veth through the bridge, so
# that each side pays its own kernel work; then the same run on loopback, for the comparison.
#
#   scripts/network/relay-bench.sh [BUILD] [-- arcade-relay-bench flags]
#   (default build: build; default flags: --rooms 500 --seconds 10 --baseline mosquitto)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
[[ $# -gt 0 ]] && shift
[[ ${1:-} == -- ]] && shift
flags=("$@")
[[ ${#flags[@]} -gt 0 ]] || flags=(--rooms 500 --seconds 10 --baseline mosquitto)
bench=$(realpath "$build/bin/arcade-relay-bench")
net=bench$$

"$here/testnet.sh" up "$net" --owner $$ servers players
trap '"$here/testnet.sh" down "$net"' EXIT
address=$("$here/testnet.sh" addr "$net" servers)

echo "== between hosts (players on $("$here/testnet.sh" addr "$net" players), servers on $address)"
ip netns exec "$("$here/testnet.sh" ns "$net" players)" "$bench" "${flags[@]}" \
    --server-netns "$("$here/testnet.sh" ns "$net" servers)" --server-address "$address"
echo "== loopback"
"$bench" "${flags[@]}"
