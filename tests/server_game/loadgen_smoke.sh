#!/usr/bin/env bash
# Starts a quorvi-server on a free port with a throw-away database, runs a tiny load against
# it and checks the load generator's closing line.
set -euo pipefail
server_bin=$1
loadgen_bin=$2
dir=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
"$server_bin" --port 0 --db "$dir/server.db" --fast-password-hash --log-level warn --drain-seconds 0 >"$dir/out" 2>"$dir/err" &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q "listening on" "$dir/out" 2>/dev/null && break
  sleep 0.1
done
url=$(grep -o 'http://[0-9.:]*' "$dir/out" | head -1)
[ -n "$url" ] || { echo "server did not start"; cat "$dir/err"; exit 1; }
# One process on the system's source address, then two worker processes whose players connect
# from three loopback addresses: each must end with a whole line, echoes measured, no errors,
# and the marks the load scripts time the server's CPU by.
run() {  # PROCESSES SOURCE_ADDRESSES
  local line
  line=$("$loadgen_bin" --server "$url" --players 6 --seconds 3 --drain 0 --threads 3 \
           --processes "$1" --source-addresses "$2" 2>"$dir/lg.err" | tail -1)
  echo "--processes $1 --source-addresses $2: $line"
  echo "$line" | grep -Eq '^players 6, battles [0-9]+, messages/s [1-9][0-9]*, tap echo p50 [0-9.]+ ms, p99 [0-9.]+ ms, errors 0, loadgen cpu [0-9]+%, redirects 0$' ||
    { cat "$dir/lg.err"; return 1; }
  # Taps were echoed: a run without samples reports 0.00.
  echo "$line" | grep -Eq 'p99 0\.00 ms' && { echo "no tap echo measured"; return 1; }
  for mark in playing steady draining; do
    grep -q "^loadgen: $mark\$" "$dir/lg.err" || { echo "no '$mark' mark"; cat "$dir/lg.err"; return 1; }
  done
}
run 1 1
run 2 3
