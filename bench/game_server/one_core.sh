#!/usr/bin/env bash
# How close one game-server core comes to what the core can send at all: for each size, a bare
# C loopback sender (bare_send.c: N connections, 20-byte writes round robin, its receiver on
# another core) and then quorvi-server with loadgen, both pinned to the same core, one right
# after the other. Run by hand from the worktree:
#
#   bench/game_server/one_core.sh [BUILD_DIR] [SECONDS] [SIZES...]
#
# Prints, for each size: the bare sender's sends a second and CPU per send, and the players
# that would be at about 17 frames a second each; then run_load.sh's line for the server on
# that core (tap echo p50 and p99, errors, CPU per player-second and the server's system calls
# a second), the load average beside each. loadgen runs as the bare sender's receiver does:
# one thread on the receiver's core. With SPREAD=1 a second server run follows with loadgen as
# run_load.sh spreads it (a thread per 1,000 players over LOADGEN_CORES): its readers then
# sleep between frames, and waking a reader on another core is charged to the send.
#
# Environment: CORE (the core both run on: 2), RECEIVER_CORE (the bare sender's receiver and
# loadgen: 12), BARE_SEND (its source: /work/shared/peers/bare_send.c), BARE_SECONDS (5),
# SPREAD, and run_load.sh's own (LOADGEN_CORES, PERF_DIR, BENCH_LOCK, ...).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
seconds=${2:-20}
shift 2 2>/dev/null || shift $#
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(3000 4000 5000 6000)
core=${CORE:-2}
receiver_core=${RECEIVER_CORE:-12}
source=${BARE_SEND:-/work/shared/peers/bare_send.c}
[ -f "$source" ] || { echo "no bare sender at $source (set BARE_SEND)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -D_GNU_SOURCE -o "$work/bare_send" "$source"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "both on core $core, the bare sender's receiver and loadgen (one thread) on core $receiver_core; $(nproc) cores"
for n in "${sizes[@]}"; do
  bare=$(taskset -c "$core" "$work/bare_send" "$n" "${BARE_SECONDS:-5}" "$receiver_core")
  echo "$bare" | awk -v l="$(load)" '{ printf "bare_send: %d connections, %s sends/s, %s us of CPU per send: %.0f players at 17 frames a second (load %s)\n", $2, $4, $6, $4 / 17, l }'
  line=$(CORES=1 SERVER_FIRST_CORE="$core" LOADGEN_CORES="$receiver_core" LOADGEN_THREADS=1 SYSCALLS=1 \
    "$here/run_load.sh" "$build" "$seconds" "$n" 2>/dev/null | tail -1)
  echo "server:    $line (load $(load))"
  if [ -n "${SPREAD:-}" ]; then
    line=$(CORES=1 SERVER_FIRST_CORE="$core" SYSCALLS=1 "$here/run_load.sh" "$build" "$seconds" "$n" 2>/dev/null | tail -1)
    echo "spread:    $line (load $(load))"
  fi
done
