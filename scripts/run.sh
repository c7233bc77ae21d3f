#!/usr/bin/env bash
# The main job: starts the servers on loopback ports, then the desktop app (or, without a
# display, the scripted headless demo). Servers stop when the app exits.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

args=()
if [ -x "$bin/arcade-relay" ]; then
  relay_port=$(free_port)
  "$bin/arcade-relay" --port "$relay_port" > "$build/relay.log" 2>&1 &
  pids+=($!)
  args+=(--relay "127.0.0.1:$relay_port")
  echo "run: relay on 127.0.0.1:$relay_port (log: $build/relay.log)"
fi
if [ -x "$bin/arcade-services" ]; then
  services_port=$(free_port)
  mkdir -p "$build/services-data"
  "$bin/arcade-services" --port "$services_port" --data "$build/services-data" --demo \
    > "$build/services.log" 2>&1 &
  pids+=($!)
  args+=(--services "http://127.0.0.1:$services_port/")
  echo "run: services on 127.0.0.1:$services_port (log: $build/services.log)"
fi

if [ ! -x "$bin/arcade" ]; then
  echo "run: $bin/arcade was not built" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  "$bin/arcade" --headless "${args[@]}"
else
  "$bin/arcade" "${args[@]}"
fi
