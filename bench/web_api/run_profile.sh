#!/usr/bin/env bash
# Authenticated profile reads under wrk against a quorvi-server of the given build, pinned to
# two cores (taskset) with two connection threads, wrk on other cores. Run by hand from the
# worktree:  bench/web_api/run_profile.sh [BUILD_DIR] [SECONDS] [ROUNDS]
# Prints req/s, p50 and p99 per round, and the server's CPU over the round.
# Environment: SERVER_CORES (0,1), CLIENT_CORES (4-13), ACCOUNTS (200), LOG_LEVEL (warn),
# PERF_DIR=DIR to record a CPU profile of each round (linux-perf, installed on demand).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
seconds=${2:-10}
rounds=${3:-3}
server_cores=${SERVER_CORES:-0,1}
client_cores=${CLIENT_CORES:-4-13}
accounts=${ACCOUNTS:-200}
if [ -n "${PERF_DIR:-}" ] && ! command -v perf >/dev/null; then
  sudo apt-get install -y linux-perf >/dev/null
fi
dir=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

taskset -c "$server_cores" "$build/bin/quorvi-server" --port 0 --db "$dir/server.db" \
  --fast-password-hash --threads 2 --log-level "${LOG_LEVEL:-warn}" >"$dir/out" 2>"$dir/err" &
pid=$!
for _ in $(seq 1 100); do
  grep -q "listening on" "$dir/out" 2>/dev/null && break
  sleep 0.1
done
url=$(grep -o 'http://[0-9.:]*' "$dir/out" | head -1)
for i in $(seq 1 "$accounts"); do
  curl -s -X POST "$url/api/auth/register" -H 'Content-Type: application/json' \
    -d "{\"deviceId\":\"bench\",\"username\":\"wb$i\",\"password\":\"bench123\",\"email\":\"wb$i@example.com\",\"referrer\":\"\"}" |
    grep -o '"token":"[^"]*"' | cut -d'"' -f4
done >"$dir/tokens.txt"
echo "accounts: $(wc -l <"$dir/tokens.txt"), server on cores $server_cores, wrk -t4 -c64 on $client_cores"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
for r in $(seq 1 "$rounds"); do
  perf_pid=
  if [ -n "${PERF_DIR:-}" ]; then
    mkdir -p "$PERF_DIR"
    perf record -g -p "$pid" -o "$PERF_DIR/web-$r.data" 2>/dev/null &
    perf_pid=$!
  fi
  before=$(cpu_ticks "$pid")
  out=$(QUORVI_TOKEN_FILE=$dir/tokens.txt taskset -c "$client_cores" wrk -t4 -c64 -d"${seconds}s" \
          --latency -s "$here/profile_tokens.lua" "$url/api/player/profile")
  after=$(cpu_ticks "$pid")
  [ -z "$perf_pid" ] || { kill -INT "$perf_pid"; wait "$perf_pid" 2>/dev/null || true; }
  awk -v b="$before" -v a="$after" -v s="$seconds" -v hz="$(getconf CLK_TCK)" '
    /^Requests\/sec:/ { rps = $2 } $1 == "50%" { p50 = $2 } $1 == "99%" { p99 = $2 }
    /Non-2xx|Socket errors/ { errs = errs " " $0 }
    END { printf "round: %s req/s, p50 %s, p99 %s, server cpu %.0f%%%s\n", rps, p50, p99,
          100 * (a - b) / hz / s, errs }' <<<"$out"
done
