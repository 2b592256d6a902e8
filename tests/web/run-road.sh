#!/usr/bin/env bash
# Runs road.mjs against a quorvi-server of its own that serves the browser build.
#   run-road.sh QUORVI_SERVER SITE_DIR WORK_DIR
# Exits 77 (a skip for ctest) when something the road needs is not on this machine.
set -euo pipefail
server=$1
site=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "web road skipped: $*"
  exit 77
}
[ -f "$site/index.html" ] && [ -f "$site/quorvi.wasm" ] ||
  skip "no browser build in $site (scripts/web makes it)"
browser=${QUORVI_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$browser" ] || skip "no chromium on PATH (scripts/setup web installs Debian's)"
command -v node >/dev/null || skip "no Node.js (scripts/setup web installs it)"

# playwright-core as the lock file pins it, installed once per build tree.
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here/road.mjs" "$work/"
if ! (cd "$work" && npm ls playwright-core >/dev/null 2>&1); then
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi

scratch=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

"$server" --host 127.0.0.1 --port 0 --db "$scratch/server.db" --play-dir "$site" \
  --fast-password-hash --bot-after 1 >"$scratch/out" 2>"$scratch/server.log" &
server_pid=$!
url=""
for _ in $(seq 1 200); do
  url=$(sed -n 's/^listening on \(http:[^ ]*\)$/\1/p' "$scratch/out")
  [ -n "$url" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$url" ]; then
  echo "web road: quorvi-server did not start"
  cat "$scratch/server.log"
  exit 1
fi

status=0
node "$work/road.mjs" "$url" "$browser" "${QUORVI_WEB_SHOTS:-$work/shots}" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- quorvi-server's log"
  tail -40 "$scratch/server.log"
fi
exit "$status"
