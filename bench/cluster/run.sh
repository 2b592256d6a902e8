#!/usr/bin/env bash
# The cluster under load, through nginx: for 1, 2 and 4 nodes (scripts/cluster up N in a
# scratch folder on ports of its own), each node pinned to a core of its own, PostgreSQL,
# Redis and nginx on cores of theirs and the load on the rest:
#   - web API: wrk's authenticated profile reads through nginx (req/s, p99);
#   - game: loadgen through nginx at each player count (tap echo p99 and errors);
#   - with one node, also loadgen straight to the node at the first count, beside the same
#     through nginx: what nginx adds to a tap's echo.
# Run by hand from the worktree on a release build:
#   bench/cluster/run.sh [BUILD_DIR=build-release] [SECONDS=10] [NODES="1 2 4"] [PLAYERS="1000 2000 3000"]
# Environment: SERVICE_CORES (0-3), NODE_CORES ("4 5 6 7"), CLIENT_CORES (8-14), NODE_THREADS
# (8: connection threads of each node, which wait for PostgreSQL in turn).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-build-release}" && pwd)
seconds=${2:-10}
node_counts=${3:-1 2 4}
players_list=${4:-1000 2000 3000}
service_cores=${SERVICE_CORES:-0-3}
read -r -a node_cores <<<"${NODE_CORES:-4 5 6 7}"
client_cores=${CLIENT_CORES:-8-14}

scratch=$(mktemp -d)
chmod 755 "$scratch"  # PostgreSQL runs as its own user
export QUORVI_CLUSTER_DIR=$scratch/cluster QUORVI_CLUSTER_PORT=18080 \
  QUORVI_CLUSTER_PG_PORT=18432 QUORVI_CLUSTER_REDIS_PORT=18379 QUORVI_CLUSTER_NODE_PORT=18100 \
  QUORVI_SERVER=$build/bin/quorvi-server QUORVI_SERVICE_CPUS=$service_cores \
  QUORVI_NODE_ARGS="--fast-password-hash --bot-after 0 --threads ${NODE_THREADS:-8} --game-threads 1 --log-level warn"
trap '"$root/scripts/cluster" wipe >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
url=http://127.0.0.1:$QUORVI_CLUSTER_PORT

echo "nodes | web API profile reads req/s | p99 | game players (tap echo p99 ms, errors) ..."
for n in $node_counts; do
  export QUORVI_NODE_CPUS="${node_cores[*]:0:$n}"
  "$root/scripts/cluster" up "$n" >/dev/null
  for i in $(seq 1 200); do
    curl -s -X POST "$url/api/auth/register" -H 'Content-Type: application/json' \
      -d "{\"deviceId\":\"bench\",\"username\":\"cb$n$i\",\"password\":\"bench123\",\"email\":\"\",\"referrer\":\"\"}" |
      grep -o '"token":"[^"]*"' | cut -d'"' -f4
  done >"$scratch/tokens.txt"
  web=$(QUORVI_TOKEN_FILE=$scratch/tokens.txt taskset -c "$client_cores" wrk -t4 -c128 \
          -d"${seconds}s" --latency -s "$root/bench/web_api/profile_tokens.lua" \
          "$url/api/player/profile" |
        awk '/^Requests\/sec:/ { rps = $2 } $1 == "99%" { p99 = $2 } END { printf "%s | %s", rps, p99 }')
  game=""
  for p in $players_list; do
    line=$(taskset -c "$client_cores" "$build/bin/loadgen" --server "$url" --players "$p" \
             --seconds "$seconds" --threads 4 --drain 40 2>/dev/null | tail -n 1)
    p99=$(sed -n 's/.*tap echo p50 [0-9.]* ms, p99 \([0-9.]*\) ms.*/\1/p' <<<"$line")
    errors=$(sed -n 's/.*errors \([0-9]*\).*/\1/p' <<<"$line")
    game+=" | $p: $p99 ms, $errors"
  done
  echo "$n | $web$game"
  if [ "$n" = 1 ]; then
    first=${players_list%% *}
    for target in "http://127.0.0.1:$((QUORVI_CLUSTER_NODE_PORT + 1))" "$url"; do
      line=$(taskset -c "$client_cores" "$build/bin/loadgen" --server "$target" --players "$first" \
               --seconds "$seconds" --threads 4 --drain 40 2>/dev/null | tail -n 1)
      echo "  $first players at $target: $(grep -o 'tap echo p50 [0-9.]* ms, p99 [0-9.]* ms' <<<"$line")"
    done
  fi
  "$root/scripts/cluster" wipe >/dev/null
done
