#!/usr/bin/env bash
# Load runs of the game server: a quorvi-server pinned to one core (taskset), with a throw-away
# database, and the load generator on other cores, at a few sizes. Run by hand from the build
# folder's parent:  bench/game_server/run_load.sh [BUILD_DIR] [SECONDS] [SIZES...]
# Each size prints loadgen's line: players, battles, messages/s, tap echo p50 and p99, errors.
set -euo pipefail
build=${1:-build}
seconds=${2:-60}
shift 2 2>/dev/null || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 5000 10000)
server_bin=$build/bin/quorvi-server
loadgen_bin=$build/bin/loadgen
server_core=${SERVER_CORE:-1}
client_cores=${CLIENT_CORES:-2-5}

for n in "${sizes[@]}"; do
  dir=$(mktemp -d)
  # Each player is one socket on either side.
  ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
  taskset -c "$server_core" "$server_bin" --port 0 --db "$dir/server.db" --fast-password-hash \
    --log-level warn >"$dir/out" 2>"$dir/err" &
  pid=$!
  for _ in $(seq 1 100); do
    grep -q "listening on" "$dir/out" 2>/dev/null && break
    sleep 0.1
  done
  url=$(grep -o 'http://[0-9.:]*' "$dir/out" | head -1)
  taskset -c "$client_cores" "$loadgen_bin" --server "$url" --players "$n" --seconds "$seconds" \
    --threads 4 || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
done
