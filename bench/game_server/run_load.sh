#!/usr/bin/env bash
# Load runs of the game server: a quorvi-server pinned to one core (taskset), with a throw-away
# database, and the load generator on other cores, at a few sizes. Run by hand from the build
# folder's parent:  bench/game_server/run_load.sh [BUILD_DIR] [SECONDS] [SIZES...]
# Each size prints loadgen's line: players, battles, messages/s, tap echo p50 and p99, errors,
# loadgen's own CPU, then the server's CPU over the run (per cent of one core) and its CPU time
# per player-second.
# PERF_DIR=DIR records a CPU profile of the server for each size into DIR/perf-N.data
# (linux-perf, installed on demand; read it with: perf report -i DIR/perf-N.data).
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
loadgen_threads=${LOADGEN_THREADS:-4}
if [ -n "${PERF_DIR:-}" ] && ! command -v perf >/dev/null; then
  sudo apt-get install -y linux-perf >/dev/null
fi
# The process's user and system CPU time, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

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
  perf_pid=
  if [ -n "${PERF_DIR:-}" ]; then
    mkdir -p "$PERF_DIR"
    perf record -g -p "$pid" -o "$PERF_DIR/perf-$n.data" 2>/dev/null &
    perf_pid=$!
  fi
  taskset -c "$client_cores" "$loadgen_bin" --server "$url" --players "$n" --seconds "$seconds" \
    --threads "$loadgen_threads" 2>"$dir/loadgen.err" &
  lg=$!
  # The server's CPU is counted from the end of the registrations.
  while kill -0 "$lg" 2>/dev/null && ! grep -q "loadgen: playing" "$dir/loadgen.err"; do
    sleep 0.05
  done
  cpu_before=$(cpu_ticks "$pid")
  start=$(date +%s.%N)
  wait "$lg" || true
  grep -v "loadgen: playing" "$dir/loadgen.err" | head -5 >&2 || true
  cpu_after=$(cpu_ticks "$pid")
  end=$(date +%s.%N)
  [ -z "$perf_pid" ] || { kill -INT "$perf_pid"; wait "$perf_pid" 2>/dev/null || true; }
  awk -v b="$cpu_before" -v a="$cpu_after" -v s="$start" -v e="$end" -v n="$n" \
    -v hz="$(getconf CLK_TCK)" 'BEGIN {
      cpu = (a - b) / hz; wall = e - s;
      printf "  server cpu %.0f%%, %.0f us per player-second\n", 100 * cpu / wall, 1e6 * cpu / (wall * n) }'
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
done
