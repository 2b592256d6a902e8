#!/usr/bin/env bash
# Load runs of the game server: a quorvi-server pinned to 1, 2 and 4 cores (taskset), each run
# with a throw-away database, and loadgen on other cores. Run by hand from the worktree:
#
#   bench/game_server/run_load.sh [BUILD_DIR] [SECONDS] [SIZES...]     one run per size and core count
#   SEARCH=1 bench/game_server/run_load.sh [BUILD_DIR] [SECONDS]       the largest passing size
#
# Each run prints one line: server cores, players, battles, messages/s, tap echo p50 and p99,
# errors, the server's CPU (per cent of its cores) and its CPU time per player-second, and
# loadgen's own CPU. The server's CPU is taken over the steady part of the run only: from 2 s
# after every player is connected until loadgen stops starting battles.
# A run passes with errors 0 and tap echo p99 < P99_LIMIT_MS. The search grows each core
# count's size until a run fails, then halves the gap until it is within about 10 % of the
# largest pass, in at most SEARCH_RUNS runs per core count.
#
# Environment: CORES ("1 2 4": server core counts; the server runs on cores 1..N),
# LOADGEN_CORES (5-14), LOADGEN_THREADS (one per 1,000 players), LOADGEN_PROCESSES (loadgen's
# default), P99_LIMIT_MS (10), SEARCH_START (players per server core to begin with, 1000),
# SEARCH_MAX (the most connections the server accepts under this open-file limit, at most
# 40000), SEARCH_RUNS (8), BENCH_LOCK (a file; when set, each run holds a lock on it, so that
# load runs of several people on one machine never overlap), PERF_DIR=DIR records a CPU profile
# of the server for each run into DIR/perf-CORES-N.data (read it with: perf report -i FILE),
# SERVER_FIRST_CORE (1: the server runs on cores FIRST..FIRST+N-1), SYSCALLS=1 adds the
# server's system calls a second over the steady part (perf stat on the syscall tracepoints):
# sends, reads and waits for readiness. SERVER_BIN (another quorvi-server to run, e.g. a copy
# of an earlier build) and SERVER_ARGS (more options for it) compare builds and settings.
set -euo pipefail
build=${1:-build}
seconds=${2:-30}
shift 2 2>/dev/null || shift $#
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 2000 5000 10000)
server_bin=${SERVER_BIN:-$build/bin/quorvi-server}
loadgen_bin=$build/bin/loadgen
[ -x "$server_bin" ] && [ -x "$loadgen_bin" ] || { echo "no quorvi-server or loadgen in $build/bin" >&2; exit 2; }
read -r -a core_counts <<<"${CORES:-1 2 4}"
loadgen_cores=${LOADGEN_CORES:-5-14}
count_cpus() {  # a taskset list such as 5-14 or 2,4-6
  local n=0 part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo "$n"
}
loadgen_cpus=$(count_cpus "$loadgen_cores")
# One loadgen thread per 1,000 players (at least 2, at most one per loadgen core): a thread
# then stays well below a full core, so that its own delay does not enter the echoes.
threads_for() {  # PLAYERS
  local t=$((($1 + 999) / 1000))
  ((t < 2)) && t=2
  ((t > loadgen_cpus)) && t=$loadgen_cpus
  echo "${LOADGEN_THREADS:-$t}"
}
p99_limit=${P99_LIMIT_MS:-10}
lock=${BENCH_LOCK:-}
# Each player is one socket on either side.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
# The server stops accepting at its open-file limit less an eighth (kept for its files).
server_cap=$(awk -v l="$(ulimit -n)" 'BEGIN { r = l / 8; if (r < 64) r = 64; c = int((l - r) / 100) * 100; print (c < 40000 ? c : 40000) }')
game_threads_option=
"$server_bin" --help 2>/dev/null | grep -q -- --game-threads && game_threads_option=yes
# A stopped run ends at once: its battles are not waited for (a build that drains them).
drain_option=()
"$server_bin" --help 2>/dev/null | grep -q -- --drain-seconds && drain_option=(--drain-seconds 0)
syscall_events=$(printf 'syscalls:sys_enter_%s,' sendto sendmsg writev write recvfrom recvmsg readv read epoll_wait epoll_pwait)
syscall_events=${syscall_events%,}
# The process's user and system CPU time, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# Waits (bounded) for a line of loadgen's standard error; false when loadgen ended first.
wait_for() {  # PATTERN FILE PID
  while kill -0 "$3" 2>/dev/null; do
    grep -q "$1" "$2" 2>/dev/null && return 0
    sleep 0.05
  done
  grep -q "$1" "$2" 2>/dev/null
}

# One run: prints its line; the caller reads pass or fail from it.
run_one() {  # CORES PLAYERS
  local cores=$1 n=$2 dir pid url perf_pid lg cpu0= cpu1= t0= t1= out
  local first=${SERVER_FIRST_CORE:-1}
  local server_cpus=$first
  [ "$cores" -gt 1 ] && server_cpus=$first-$((first + cores - 1))
  local extra=()
  [ -z "$game_threads_option" ] || extra=(--game-threads "$cores")
  extra+=("${drain_option[@]}")
  local more=()
  read -r -a more <<<"${SERVER_ARGS:-}"
  extra+=("${more[@]}")
  dir=$(mktemp -d)
  taskset -c "$server_cpus" "$server_bin" --port 0 --db "$dir/server.db" --fast-password-hash \
    --log-level warn "${extra[@]}" >"$dir/out" 2>"$dir/err" &
  pid=$!
  for _ in $(seq 1 100); do
    grep -q "listening on" "$dir/out" 2>/dev/null && break
    sleep 0.1
  done
  url=$(grep -o 'http://[0-9.:]*' "$dir/out" | head -1 || true)
  if [ -z "$url" ]; then
    echo "cores $cores, players $n: the server did not start: $(tail -1 "$dir/err")"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$dir"
    return
  fi
  perf_pid=
  if [ -n "${PERF_DIR:-}" ]; then
    mkdir -p "$PERF_DIR"
    perf record -g -p "$pid" -o "$PERF_DIR/perf-$cores-$n.data" 2>/dev/null &
    perf_pid=$!
  fi
  local processes=()
  [ -z "${LOADGEN_PROCESSES:-}" ] || processes=(--processes "$LOADGEN_PROCESSES")
  timeout 280 taskset -c "$loadgen_cores" "$loadgen_bin" --server "$url" --players "$n" \
    --seconds "$seconds" --threads "$(threads_for "$n")" "${processes[@]}" \
    >"$dir/loadgen.out" 2>"$dir/loadgen.err" &
  lg=$!
  local stat_pid=
  if wait_for "loadgen: steady" "$dir/loadgen.err" "$lg"; then
    cpu0=$(cpu_ticks "$pid")
    t0=$(date +%s.%N)
    if [ -n "${SYSCALLS:-}" ]; then
      perf stat -x, -o "$dir/syscalls" -e "$syscall_events" -p "$pid" -- sleep 5 2>/dev/null &
      stat_pid=$!
    fi
    if wait_for "loadgen: draining" "$dir/loadgen.err" "$lg"; then
      cpu1=$(cpu_ticks "$pid")
      t1=$(date +%s.%N)
    fi
  fi
  wait "$lg" || true
  [ -z "$stat_pid" ] || wait "$stat_pid" 2>/dev/null || true
  [ -z "$perf_pid" ] || { kill -INT "$perf_pid"; wait "$perf_pid" 2>/dev/null || true; }
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  out=$(tail -1 "$dir/loadgen.out")
  [ -n "$out" ] || out="no result"
  local server="server cpu -"
  if [ -n "$cpu1" ]; then
    server=$(awk -v b="$cpu0" -v a="$cpu1" -v s="$t0" -v e="$t1" -v n="$n" -v c="$cores" \
      -v hz="$hz" 'BEGIN { cpu = (a - b) / hz; wall = e - s;
        printf "server cpu %.0f%% of %d, %.0f us per player-second", 100 * cpu / wall / c, c, 1e6 * cpu / (wall * n) }')
  fi
  local calls=
  if [ -s "$dir/syscalls" ]; then
    calls=$(awk -F, '/sys_enter_/ { n = $3; sub(/.*sys_enter_/, "", n); c[n] = $1 }
      END { printf ", syscalls/s: send %.0f, recv %.0f, epoll_wait %.0f", (c["sendto"] + c["sendmsg"] + c["writev"] + c["write"]) / 5,
              (c["recvfrom"] + c["recvmsg"] + c["readv"] + c["read"]) / 5, (c["epoll_wait"] + c["epoll_pwait"]) / 5 }' "$dir/syscalls")
  fi
  local late
  late=$(grep -o 'ran late by p99 [0-9.]* ms' "$dir/loadgen.err" | grep -o '[0-9.]* ms' || true)
  # loadgen's own line with the server's figures, and how late loadgen's own clock ran.
  echo "cores $cores, $(sed 's|, loadgen cpu|, '"$server$calls"', loadgen cpu|' <<<"$out")${late:+ (its clock late $late at 99 %)}"
  grep -v "^loadgen: \(playing\|steady\|draining\|[0-9]* accounts registered\|its own tap clock\)" "$dir/loadgen.err" |
    sort | uniq -c | sort -rn | head -3 | sed 's/^ *\([0-9]*\) \(.*\)/    \2 (x\1)/' >&2 || true
  rm -rf "$dir"
}

# With the lock, when there is one: the run's line.
locked_run() {  # CORES PLAYERS
  if [ -n "$lock" ]; then
    { flock 9; run_one "$@"; } 9>>"$lock"
  else
    run_one "$@"
  fi
}

passes() {  # LINE
  local errors p99
  errors=$(grep -o 'errors [0-9]*' <<<"$1" | awk '{ print $2 }')
  p99=$(grep -o 'p99 [0-9.]* ms' <<<"$1" | awk '{ print $2 }')
  [ "${errors:-x}" = 0 ] && awk -v p="${p99:-1e9}" -v l="$p99_limit" 'BEGIN { exit !(p < l) }'
}

echo "server on cores 1..N (N: ${core_counts[*]})${game_threads_option:+ with --game-threads N}; loadgen on cores $loadgen_cores, --threads ${LOADGEN_THREADS:-one per 1,000 players}; --seconds $seconds; open files $(ulimit -n)"
if [ -z "${SEARCH:-}" ]; then
  for cores in "${core_counts[@]}"; do
    for n in "${sizes[@]}"; do
      locked_run "$cores" "$n"
    done
  done
  exit 0
fi

# Sizes are kept even (players come in pairs) and in hundreds.
round() { awk -v x="$1" 'BEGIN { r = int(x / 100 + 0.5) * 100; if (r < 100) r = 100; print r }'; }
summary=()
for cores in "${core_counts[@]}"; do
  good=0 bad=0 runs=0
  n=$(round $((${SEARCH_START:-1000} * cores)))
  max=${SEARCH_MAX:-$server_cap}
  while [ "$runs" -lt "${SEARCH_RUNS:-8}" ]; do
    line=$(locked_run "$cores" "$n")
    runs=$((runs + 1))
    if passes "$line"; then
      echo "pass  $line"
      good=$n
    else
      echo "fail  $line"
      bad=$n
    fi
    if [ "$bad" = 0 ]; then
      [ "$n" -ge "$max" ] && break
      n=$((2 * n > max ? max : 2 * n))
    else
      # Done once the gap between the largest pass and the smallest fail is within 10 %.
      [ $((10 * (bad - good))) -le "$good" ] && break
      [ "$good" = 0 ] && [ "$bad" -le 100 ] && break
      n=$(round $(((good + bad) / 2)))
      [ "$n" -ge "$bad" ] || [ "$n" -le "$good" ] && break
    fi
  done
  summary+=("cores $cores: largest passing size $good (smallest failing: ${bad/#0/none tried}; $runs runs)")
done
printf '%s\n' "${summary[@]}"
