#!/usr/bin/env bash
# deploy/nginx/make-site: the sites it writes are taken by nginx, deploy/nginx/quorvi.conf is
# its current output, names that would change the configuration are refused, and a real
# nginx sends /ws/NAME to that node alone and /ws to every node in turn.
# Exits 77 (skipped) without nginx or python3.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
make_site=$root/deploy/nginx/make-site
command -v nginx >/dev/null && command -v python3 >/dev/null || { echo "nginx or python3 missing: skipped"; exit 77; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ ! -f "$scratch/nginx.pid" ] || kill "$(cat "$scratch/nginx.pid")" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# A main context around a site, in the scratch folder, as an unprivileged nginx may run.
main_conf() {
  local site=$1 user=""
  [ "$(id -u)" != 0 ] || user="user $(id -un);"
  cat <<EOF
$user
pid $scratch/nginx.pid;
error_log $scratch/error.log warn;
events {}
http {
    access_log off;
    client_body_temp_path $scratch/body;
    proxy_temp_path $scratch/proxy;
    fastcgi_temp_path $scratch/fastcgi;
    uwsgi_temp_path $scratch/uwsgi;
    scgi_temp_path $scratch/scgi;
    include $site;
}
EOF
}

accepted() {
  main_conf "$1" >"$scratch/check.conf"
  nginx -q -t -p "$scratch" -c "$scratch/check.conf" 2>"$scratch/check.log" ||
    fail "nginx refused $1: $(cat "$scratch/check.log")"
}

# Every shape of site nginx takes.
"$make_site" --listen 127.0.0.1:1 a=127.0.0.1:2 >"$scratch/one.conf"
"$make_site" --listen 127.0.0.1:1 --listen 127.0.0.2:1 n1=10.0.0.11:2 n2=10.0.0.12:2 \
  n3=10.0.0.13:2 n4=10.0.0.14:2 >"$scratch/four.conf"
"$make_site" --listen 127.0.0.1:1 --standby a=127.0.0.1:2 b=127.0.0.1:3 >"$scratch/standby.conf"
for site in one four standby; do accepted "$scratch/$site.conf"; done
grep -q 'least_conn;' <(sed -n '/upstream quorvi_game/,/}/p' "$scratch/four.conf") ||
  fail "the game is not balanced over every node"
[ "$(grep -c ' backup;' "$scratch/standby.conf")" = 1 ] || fail "--standby keeps no node in reserve"
[ "$(grep -c 'location = /ws/n' "$scratch/four.conf")" = 4 ] || fail "a node has no path of its own"

# The shipped site is what make-site writes for its three nodes.
diff <(sed '1,/^$/d' "$root/deploy/nginx/quorvi.conf") \
  <("$make_site" 8181=127.0.0.1:8181 8182=127.0.0.1:8182 8183=127.0.0.1:8183) >/dev/null ||
  fail "deploy/nginx/quorvi.conf is not make-site's output (its first comment lines say how)"

# What would end up in the configuration as it is: refused, nothing written.
for bad in 'a;b=127.0.0.1:2' 'a=127.0.0.1:2;' 'a {=127.0.0.1:2' 'a/../b=127.0.0.1:2' 'a=127.0.0.1' '=127.0.0.1:2'; do
  if "$make_site" "$bad" >"$scratch/bad.conf" 2>/dev/null; then fail "make-site took $bad"; fi
done
if "$make_site" --listen '80; include /etc/passwd' a=127.0.0.1:2 >/dev/null 2>&1; then
  fail "make-site took a listen address with a directive in it"
fi

# A real nginx in front of two stand-in nodes that answer with their own name. A port found
# free can be taken by another test before it is bound, so a front that did not come up is
# started again on other ports.
names=(node-1 node-2)
get() { curl -s --max-time 5 "http://127.0.0.1:$listen$1" || true; }
start_front() {
  local name p
  nodes=()
  for name in "${names[@]}"; do
    p=$(free_port)
    python3 - "$p" "$name" <<'EOF' &
import http.server, sys
port, name = int(sys.argv[1]), sys.argv[2]
class Node(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = f"{name} {self.path}".encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", port), Node).serve_forever()
EOF
    pids+=($!)
    nodes+=("$name=127.0.0.1:$p")
  done
  listen=$(free_port)
  "$make_site" --listen "127.0.0.1:$listen" "${nodes[@]}" >"$scratch/site.conf"
  main_conf "$scratch/site.conf" >"$scratch/nginx.conf"
  nginx -p "$scratch" -c "$scratch/nginx.conf" 2>>"$scratch/start.log" || return 1
  for _ in $(seq 100); do
    if [ "$(get /ws/node-1)" = "node-1 /ws" ] && [ "$(get /ws/node-2)" = "node-2 /ws" ]; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}
stop_front() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pids=()
  [ ! -f "$scratch/nginx.pid" ] || kill "$(cat "$scratch/nginx.pid")" 2>/dev/null || true
  rm -f "$scratch/nginx.pid"
}
ready=0
for _ in 1 2 3; do
  if start_front; then
    ready=1
    break
  fi
  stop_front
done
[ "$ready" = 1 ] || fail "/ws/NAME does not reach that node's /ws: $(get /ws/node-1), $(get /ws/node-2); $(cat "$scratch/start.log" "$scratch/error.log" 2>/dev/null)"
for _ in 1 2 3; do
  [ "$(get /ws/node-2)" = "node-2 /ws" ] || fail "/ws/node-2 reached another node"
done
seen=""
for _ in 1 2 3 4; do seen+="$(get /ws | cut -d' ' -f1) "; done
[[ "$seen" == *node-1* && "$seen" == *node-2* ]] || fail "/ws did not reach every node: $seen"
echo "ok"
