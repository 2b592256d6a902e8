#!/usr/bin/env bash
# coverage_check.sh FUZZER MIN_EDGES: runs FUZZER for a few thousand inputs from an empty
# corpus and fails unless it covered at least MIN_EDGES edges.
set -euo pipefail
fuzzer=$1
least=$2
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
log=$("$fuzzer" -runs=20000 -seed=1 -max_len=512 "$corpus" 2>&1 || true)
covered=$(printf '%s\n' "$log" | sed -n 's/.* cov: \([0-9]*\) .*/\1/p' | tail -1)
echo "$(basename "$fuzzer"): ${covered:-0} edges covered (at least $least wanted)"
[ "${covered:-0}" -ge "$least" ]
