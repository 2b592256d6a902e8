#!/usr/bin/env bash
# Two quorvi-server builds (or settings) under the same load at the same time, each on a core
# of its own with a loadgen of its own, then again with the cores swapped: on a machine shared
# with other work, runs one after the other differ by more than most changes do, while two
# runs side by side see the same machine. Run by hand from the worktree:
#
#   bench/game_server/side_by_side.sh SERVER_A SERVER_B [SECONDS] [PLAYERS] [ROUNDS]
#
# SERVER_A and SERVER_B are quorvi-server binaries (copies of two builds); ARGS_A and ARGS_B
# give each more options (e.g. ARGS_B="--send-window-us 0" with the same binary twice). Each
# round prints run_load.sh's line for A and for B (with the server's system calls) and the load
# average. Environment: CORE_A (2) and CORE_B (3), the servers' cores; LOADGEN_A (5-8) and
# LOADGEN_B (9-12), the loadgens' cores; BUILD (build-release: where loadgen is).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { sed -n '2,13p' "$0" >&2; exit 2; }
a=$1 b=$2
seconds=${3:-20}
players=${4:-4000}
rounds=${5:-2}
build=${BUILD:-build-release}
core_a=${CORE_A:-2} core_b=${CORE_B:-3}
loadgen_a=${LOADGEN_A:-5-8} loadgen_b=${LOADGEN_B:-9-12}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
one() {  # NAME BINARY ARGS CORE LOADGEN_CORES
  SERVER_BIN=$2 SERVER_ARGS=$3 SERVER_FIRST_CORE=$4 LOADGEN_CORES=$5 CORES=1 SYSCALLS=1 \
    "$here/run_load.sh" "$build" "$seconds" "$players" 2>/dev/null | tail -1 >"$out/$1"
}
echo "A: $a ${ARGS_A:-}; B: $b ${ARGS_B:-}; $players players, $seconds s, both at once"
for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) = 1 ]; then ca=$core_a la=$loadgen_a cb=$core_b lb=$loadgen_b; else ca=$core_b la=$loadgen_b cb=$core_a lb=$loadgen_a; fi
  one A "$a" "${ARGS_A:-}" "$ca" "$la" &
  pa=$!
  one B "$b" "${ARGS_B:-}" "$cb" "$lb" &
  pb=$!
  wait "$pa" "$pb" || true
  echo "round $r (load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "  A on core $ca: $(cat "$out/A")"
  echo "  B on core $cb: $(cat "$out/B")"
done
