#!/usr/bin/env bash
# The main job: starts the relay, the MQTT broker and the services on free loopback ports, then
# the desktop app connected to them (without a display, its scripted headless demo). The servers
# stop when the app exits.
#
#   scripts/run.sh [BUILD_FOLDER] [ARCADE OPTIONS...]
#   ARCADE_ARGS="--launch launchCricket:hi" make run
set -euo pipefail
build=${1:-build}
shift || true
bin="$build/bin"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Waits (ten seconds at most) until something listens on the port, or its server has died.
wait_for() {
  local name=$1 port=$2 pid=$3
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "run: $name did not start; see its log" >&2
  exit 1
}

for program in arcade arcade-relay arcade-services; do
  if [ ! -x "$bin/$program" ]; then
    echo "run: $bin/$program was not built" >&2
    exit 1
  fi
done

relay_port=$(free_port)
"$bin/arcade-relay" --port "$relay_port" > "$build/relay.log" 2>&1 &
pids+=($!)
wait_for arcade-relay "$relay_port" "${pids[-1]}"
echo "run: relay on 127.0.0.1:$relay_port (log: $build/relay.log)"

# The broker of Tambola's live calls, loopback only, with a config of its own.
mqtt_port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$mqtt_port" > "$build/mosquitto.conf"
mosquitto -c "$build/mosquitto.conf" > "$build/mosquitto.log" 2>&1 &
pids+=($!)
wait_for mosquitto "$mqtt_port" "${pids[-1]}"
echo "run: MQTT broker on 127.0.0.1:$mqtt_port (log: $build/mosquitto.log)"

services_port=$(free_port)
mkdir -p "$build/services-data"
"$bin/arcade-services" --port "$services_port" --data "$build/services-data" --demo \
  --mqtt "127.0.0.1:$mqtt_port" > "$build/services.log" 2>&1 &
pids+=($!)
wait_for arcade-services "$services_port" "${pids[-1]}"
echo "run: services on 127.0.0.1:$services_port (log: $build/services.log)"

args=(--relay "127.0.0.1:$relay_port" --services "http://127.0.0.1:$services_port/"
  --mqtt "127.0.0.1:$mqtt_port")
# shellcheck disable=SC2206 # the extra options are words
args+=(${ARCADE_ARGS:-} "$@")
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display: the headless demo"
  "$bin/arcade" --headless "${args[@]}"
else
  "$bin/arcade" "${args[@]}"
fi
