#!/usr/bin/env bash
# The cluster under load, through nginx (scripts/cluster up N in a scratch folder, on ports of
# its own), for 1, 2 and 4 nodes, each node on a core of its own, PostgreSQL and Redis on
# cores of theirs, nginx's workers one a core of their own, the load on the rest:
#   - players: the largest count at which loadgen through nginx sees a tap's echo under 10 ms
#     at p99 with no error (loadgen follows the nodes' redirects); counts are tried from
#     --start a node upwards in steps of --step a node until one fails, then halfway back;
#   - web API: wrk's authenticated profile reads through nginx on PostgreSQL (req/s, p99);
#   - with --ab R: what nginx adds to a tap's echo, one node, R rounds of two loadgens at once,
#     one straight to the node and one through nginx, on the same cores and the same node.
# The load average is printed beside every figure: other work on the machine moves them, so
# compare within one run.
#
#   bench/cluster/run.sh [--build DIR] [--nodes "1 2 4"] [--seconds S] [--start P] [--step P]
#                        [--ab ROUNDS] [--ab-players P] [--netns] [--no-web]
#
# --build: a release build (default build-release; scripts/cluster builds quorvi-server there
# when missing, loadgen must be built: cmake --build build-release --target loadgen).
# --netns: every node in a network namespace of its own, the load in another, all joined by a
# bridge (scripts/cluster's QUORVI_CLUSTER_NETNS), so that nothing shares one loopback; root.
# --no-web: players only.
# Cores (environment): SERVICE_CORES (0-2: PostgreSQL and Redis), NGINX_CORES ("3 4 5 6"),
# NODE_CORES ("7 8 9 10"), CLIENT_CORES (11-14: loadgen and wrk); NODE_THREADS (8: connection
# threads of each node, which wait for PostgreSQL in turn); NGINX_RT (1: nginx's workers run
# first on their cores, as on cores set apart for them; 0: as any other process); NICE (0:
# the nodes' and loadgen's niceness, -20 puts them ahead of other work on a shared machine).
# GAME_SERVICE_CORES, GAME_NGINX_CORES, GAME_NODE_CORES, GAME_CLIENT_CORES: other cores for
# the players than for the web reads (the cluster is started again between the two), since
# the reads want PostgreSQL's cores and the players nginx's: for example GAME_SERVICE_CORES=0
# GAME_NGINX_CORES="1 2 3 4 5 6 7" GAME_NODE_CORES="8 9 10 11" GAME_CLIENT_CORES=12-14.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

build=$root/build-release
node_counts="1 2 4"
seconds=5
start=2000
step=500
ab_rounds=0
ab_players=2000
netns=0
web=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --nodes) node_counts=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --start) start=$2; shift 2 ;;
    --step) step=$2; shift 2 ;;
    --ab) ab_rounds=$2; shift 2 ;;
    --ab-players) ab_players=$2; shift 2 ;;
    --netns) netns=1; shift ;;
    --no-web) web=0; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done
[ -x "$build/bin/loadgen" ] || { echo "run.sh: no $build/bin/loadgen (build it first)" >&2; exit 2; }
command -v wrk >/dev/null || { echo "run.sh: wrk is missing (scripts/setup installs it)" >&2; exit 2; }

# The cores of the web reads, and of the players when no GAME_* names others.
web_layout=("${SERVICE_CORES:-0-2}" "${NGINX_CORES:-3 4 5 6}" "${NODE_CORES:-7 8 9 10}" "${CLIENT_CORES:-11-14}")
game_layout=("${GAME_SERVICE_CORES:-${web_layout[0]}}" "${GAME_NGINX_CORES:-${web_layout[1]}}"
  "${GAME_NODE_CORES:-${web_layout[2]}}" "${GAME_CLIENT_CORES:-${web_layout[3]}}")
relayout=0
[ "${web_layout[*]}" = "${game_layout[*]}" ] || relayout=1
# Sets the cores that the next `cluster up` and the load use: layout web|game.
layout() {
  local -n cores=${1}_layout
  service_cores=${cores[0]} nginx_cores=${cores[1]} client_cores=${cores[3]}
  read -r -a node_cores <<<"${cores[2]}"
  client_threads=$(taskset -c "$client_cores" nproc)
  export QUORVI_SERVICE_CPUS=$service_cores QUORVI_NGINX_CPUS=$nginx_cores
}
layout web
niceness=${NICE:-0}

scratch=$(mktemp -d)
chmod 755 "$scratch" # PostgreSQL runs as its own user
export QUORVI_CLUSTER_DIR=$scratch/cluster QUORVI_CLUSTER_PORT=18080 \
  QUORVI_CLUSTER_PG_PORT=18432 QUORVI_CLUSTER_REDIS_PORT=18379 QUORVI_CLUSTER_NODE_PORT=18100 \
  QUORVI_CLUSTER_NETNS=$netns QUORVI_SERVER=$build/bin/quorvi-server \
  QUORVI_NGINX_RT=${NGINX_RT:-1} \
  QUORVI_NODE_ARGS="--fast-password-hash --bot-after 0 --threads ${NODE_THREADS:-8} --game-threads 1 --log-level warn"
cluster() { "$root/scripts/cluster" "$@"; }
trap 'cluster wipe >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

if [ "$netns" = 1 ]; then
  front=http://${QUORVI_CLUSTER_NET:-10.77.0}.1:$QUORVI_CLUSTER_PORT
  first_node=http://${QUORVI_CLUSTER_NET:-10.77.0}.11:$((QUORVI_CLUSTER_NODE_PORT + 1))
else
  front=http://127.0.0.1:$QUORVI_CLUSTER_PORT
  first_node=http://127.0.0.1:$((QUORVI_CLUSTER_NODE_PORT + 1))
fi
load() { cut -d' ' -f1 /proc/loadavg; }

# CPU time (clock ticks) of the given processes, all their threads.
ticks() {
  local pid sum=0 t
  for pid in "$@"; do
    t=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null) || t=0
    sum=$((sum + ${t:-0}))
  done
  echo "$sum"
}
nginx_pids() { pgrep -P "$(cat "$QUORVI_CLUSTER_DIR/nginx/nginx.pid")" | tr '\n' ' '; }
node_pids() { cat "$QUORVI_CLUSTER_DIR"/node-*.pid 2>/dev/null | tr '\n' ' '; }
hz=$(getconf CLK_TCK)

# One loadgen run: "p50 p99 errors redirects nginx-cores node-cores late" (or "- - failed - -
# - -"): the CPU of nginx's workers and of all nodes in cores while every player plays
# (between loadgen's "steady" and "draining"), and how late loadgen's own tap clock ran (p99
# ms; loadgen reports it when it matters), which says whether the generator was the limit.
loadgen() {
  local server=$1 players=$2 cores=$3 threads=$4 out err pid line
  out=$(mktemp -p "$scratch") err=$(mktemp -p "$scratch")
  cluster client nice -n "$niceness" taskset -c "$cores" "$build/bin/loadgen" --server "$server" \
    --players "$players" --seconds "$seconds" --threads "$threads" --drain 45 >"$out" 2>"$err" &
  pid=$!
  local mark t0="" t1="" n0 n1 d0 d1 nginx nodes
  nginx=$(nginx_pids) nodes=$(node_pids)
  for mark in steady draining; do
    while kill -0 "$pid" 2>/dev/null && ! grep -q "^loadgen: $mark" "$err"; do sleep 0.05; done
    if [ "$mark" = steady ]; then
      t0=$(date +%s.%N) n0=$(ticks $nginx) d0=$(ticks $nodes)
    else
      t1=$(date +%s.%N) n1=$(ticks $nginx) d1=$(ticks $nodes)
    fi
  done
  wait "$pid" || true
  line=$(tail -n 1 "$out")
  late=$(sed -n 's/.*its own tap clock ran late by p99 \([0-9.]*\) ms.*/\1/p' "$err" | tail -n 1)
  rm -f "$out" "$err"
  local use
  use=$(awk -v t0="$t0" -v t1="$t1" -v n="$((n1 - n0))" -v d="$((d1 - d0))" -v hz="$hz" \
    'BEGIN { w = t1 - t0; if (w <= 0) { print "- -"; exit } printf "%.2f %.2f", n / hz / w, d / hz / w }')
  use+=" ${late:-0}"
  sed -n 's/.*tap echo p50 \([0-9.]*\) ms, p99 \([0-9.]*\) ms, errors \([0-9]*\).*redirects \([0-9]*\).*/\1 \2 \3 \4/p' \
    <<<"$line" | grep . | sed "s/\$/ $use/" || echo "- - failed - - - -"
}

passes() { # p99 errors
  [ "$2" = 0 ] && awk -v p="$1" 'BEGIN { exit !(p != "-" && p < 10) }'
}

# One count tried: prints what it saw on stderr, sets `tried` to "p99 redirects", passes or not.
try_players() {
  local p50 p99 errors redirects ncpu dcpu late
  read -r p50 p99 errors redirects ncpu dcpu late < <(loadgen "$front" "$1" "$client_cores" "$client_threads")
  echo "    $1 players: p50 $p50 ms, p99 $p99 ms, errors $errors, redirects $redirects; cores busy: nginx $ncpu, nodes $dcpu; loadgen late $late ms (load $(load))" >&2
  tried="$p99 $redirects $ncpu $dcpu"
  passes "$p99" "$errors"
}

# The largest player count with p99 under 10 ms and no error, for n nodes: "count p99
# redirects nginx-cores node-cores load". Upwards a step at a time, then halfway into the failing step; a first
# count that fails is halved instead (three times at most).
most_players() {
  local n=$1 p=$(($1 * start)) stride=$(($1 * step)) good="0 - - - -" halvings=0 tried
  while :; do
    if try_players "$p"; then
      good="$p $tried"
      p=$((p + stride))
    elif [ "${good%% *}" = 0 ] && [ "$halvings" -lt 3 ]; then
      p=$((p / 2)) halvings=$((halvings + 1))
    else
      break
    fi
  done
  local last=${good%% *}
  if [ "$last" != 0 ] && [ "$p" -gt "$last" ] && [ $((p - last)) -ge 2 ]; then
    local mid=$(((last + p) / 4 * 2))
    ! try_players "$mid" || good="$mid $tried"
  fi
  echo "$good $(load)"
}

# Authenticated profile reads through nginx: "req/s p99 non-2xx load".
web_reads() {
  local n=$1 i
  for i in $(seq 1 200); do
    cluster client curl -s -X POST "$front/api/auth/register" -H 'Content-Type: application/json' \
      -d "{\"deviceId\":\"bench\",\"username\":\"cb$n$i\",\"password\":\"bench123\",\"email\":\"\",\"referrer\":\"\"}" |
      grep -o '"token":"[^"]*"' | cut -d'"' -f4
  done >"$scratch/tokens.txt"
  QUORVI_TOKEN_FILE=$scratch/tokens.txt cluster client taskset -c "$client_cores" wrk -t4 -c128 \
    -d10s --latency -s "$root/bench/web_api/profile_tokens.lua" "$front/api/player/profile" |
    awk -v load="$(load)" '/^Requests\/sec:/ { rps = $2 } $1 == "99%" { p99 = $2 }
      /Non-2xx/ { bad = $NF } END { printf "%d %s %d %s\n", rps, p99, bad, load }'
}

# Two loadgens at once, half the players each, on the same cores: one straight to the node,
# one through nginx.
nginx_ab() {
  local r a b direct=() through=()
  echo
  echo "What nginx adds to a tap's echo: one node, $ab_players players, half straight and half through nginx at once"
  for r in $(seq "$ab_rounds"); do
    loadgen "$first_node" $((ab_players / 2)) "$client_cores" 2 >"$scratch/a" &
    loadgen "$front" $((ab_players / 2)) "$client_cores" 2 >"$scratch/b" &
    wait
    read -r a <"$scratch/a"
    read -r b <"$scratch/b"
    echo "  round $r: straight p50 $(cut -d' ' -f1 <<<"$a") p99 $(cut -d' ' -f2 <<<"$a") ms (errors $(cut -d' ' -f3 <<<"$a")), through nginx p50 $(cut -d' ' -f1 <<<"$b") p99 $(cut -d' ' -f2 <<<"$b") ms (errors $(cut -d' ' -f3 <<<"$b")), load $(load)"
    direct+=("$(cut -d' ' -f2 <<<"$a")")
    through+=("$(cut -d' ' -f2 <<<"$b")")
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  echo "  median p99: straight $(median "${direct[@]}") ms, through nginx $(median "${through[@]}") ms"
}

# What a redirect costs a player beyond its join: a new WebSocket's connection and handshake,
# through nginx to a node's own path ("p50 p99" ms over 100 of them; curl waits on after the
# 101 until its time limit).
handshakes() {
  local i
  for i in $(seq 100); do
    cluster client curl -s -o /dev/null --max-time 0.2 -w '%{time_starttransfer}\n' \
      -H 'Connection: Upgrade' -H 'Upgrade: websocket' -H 'Sec-WebSocket-Version: 13' \
      -H 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==' "$front/ws/node-1" || true
  done | sort -g | awk '{ v[NR] = $1 * 1000 } END { printf "%.2f %.2f\n", v[int(NR / 2)], v[int(NR * 0.99)] }'
}

say_layout() { echo "cores${1:-}: PostgreSQL and Redis $service_cores, nginx ${nginx_cores// /,}, nodes ${node_cores[*]}, load $client_cores; netns $netns"; }
say_layout
if [ "$relayout" = 1 ]; then
  layout game
  say_layout " of the players"
  layout web
fi
# Starts n nodes on the current layout's cores.
up_nodes() {
  local n=$1 pid
  [ "$n" -le "${#node_cores[@]}" ] || { echo "run.sh: $n nodes need $n node cores" >&2; exit 2; }
  export QUORVI_NODE_CPUS="${node_cores[*]:0:$n}"
  cluster up "$n" >/dev/null
  if [ "$niceness" != 0 ]; then
    for pid in $(node_pids); do renice -n "$niceness" $(ls "/proc/$pid/task") >/dev/null; done
  fi
}
table="| nodes | players at p99 < 10 ms, errors 0 | p99 there | redirects | cores busy: nginx, all nodes | load | profile reads req/s | p99 | non-2xx | load |"$'\n'
table+="|---|---|---|---|---|---|---|---|---|---|"$'\n'
for n in $node_counts; do
  up_nodes "$n"
  echo "$n node(s):"
  web_rps=- web_p99=- web_bad=- web_load=-
  if [ "$web" = 1 ]; then
    read -r web_rps web_p99 web_bad web_load < <(web_reads "$n")
    echo "    profile reads: $web_rps req/s, p99 $web_p99, non-2xx $web_bad (load $web_load)"
  fi
  if [ "$relayout" = 1 ]; then
    cluster wipe >/dev/null
    layout game
    up_nodes "$n"
  fi
  read -r players p99 redirects ncpu dcpu game_load < <(most_players "$n")
  table+="| $n | $players | $p99 ms | $redirects | $ncpu, $dcpu | $game_load | $web_rps | $web_p99 | $web_bad | $web_load |"$'\n'
  if [ "$n" = 1 ]; then
    read -r hs50 hs99 < <(handshakes)
    echo "    a redirect's new WebSocket through nginx: handshake p50 $hs50 ms, p99 $hs99 ms (load $(load))"
    [ "$ab_rounds" = 0 ] || nginx_ab
  fi
  cluster wipe >/dev/null
  layout web
done
echo
printf '%s' "$table"
