#!/usr/bin/env bash
# plakaru-serve under wrk (Debian's), on loopback ports chosen free at run time:
#   1. cache hits at 64 connections, beside nginx serving the same picture file from disk;
#   2. misses with K = 4 pages and a site that takes 1 s for each picture;
#   3. ten times more clients than that can serve, for a minute: the statuses, the resident
#      memory (the service's process and its browser engine's), the cache checked afterwards.
# usage: bench/serve/serve_bench.sh [BUILD_DIR]    (default build/default: a release build)
# Every phase is bounded in time; everything started here is stopped at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/default}" && pwd)
serve_program=$build/src/plakaru-serve
site_program=$build/demo-site/plakaru-demo-site
hits_seconds=${HITS_SECONDS:-20}
misses_seconds=${MISSES_SECONDS:-30}
overload_seconds=${OVERLOAD_SECONDS:-60}
work=$(mktemp -d /tmp/plakaru-serve-bench-XXXXXX)
chmod 755 "$work"  # nginx's workers read the picture file as another user
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# As root the browser engine refuses to start with its sandbox on (see docs/testing.md).
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for() {  # URL: until it answers 200, 60 s at most
  for _ in $(seq 600); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' "$1" || true)" = 200 ] && return 0
    sleep 0.1
  done
  echo "serve_bench.sh: $1 never answered" >&2
  exit 1
}

start_site() {  # RENDER_MS
  "$site_program" --port 0 --print-port --render-time "$1" > "$work/site.out" 2> /dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/site.out" ] && break; sleep 0.1; done
  site_port=$(head -n 1 "$work/site.out")
  mkdir -p "$work/config/plakaru"
  printf 'site=127.0.0.1:%s\ngenerator_home=http://127.0.0.1:%s/\n' "$site_port" "$site_port" \
    > "$work/config/plakaru/plakaru.ini"
}

start_serve() {  # CACHE_DIR OPTIONS...
  local cache=$1
  shift
  serve_port=$(free_port)
  XDG_CONFIG_HOME=$work/config "$serve_program" --listen "127.0.0.1:$serve_port" --cache "$cache" "$@" \
    > "$work/serve.out" 2> "$work/serve.err" &
  serve_pid=$!
  pids+=("$serve_pid")
  wait_for "http://127.0.0.1:$serve_port/healthz"
}

stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}

# Resident memory in KiB of a process and its descendants (the engine's renderer processes).
tree_rss() {
  local total=0 pid
  for pid in $(pgrep -P "$1" 2>/dev/null) ; do total=$((total + $(tree_rss "$pid"))); done
  echo $((total + $(awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0)))
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) before the run"
echo

echo "== 1. cache hits, 64 connections, ${hits_seconds} s"
start_site 0
start_serve "$work/cache-hits" --jobs 4
picture_path=/pictures/1/%E4%BD%A0%E5%A5%BD/bench
curl -s -o "$work/picture.jpg" "http://127.0.0.1:$serve_port$picture_path"
echo "-- plakaru-serve (hits on the HTTP server's threads), a $(stat -c %s "$work/picture.jpg")-byte picture"
wrk -t 4 -c 64 -d "${hits_seconds}s" --latency "http://127.0.0.1:$serve_port$picture_path" | tee "$work/hits.txt"
for workers in 1 auto; do
  nginx_port=$(free_port)
  mkdir -p "$work/nginx-$workers/www"
  cp "$work/picture.jpg" "$work/nginx-$workers/www/picture.jpg"
  cat > "$work/nginx-$workers/nginx.conf" <<CONF
worker_processes $workers;
daemon off;
pid $work/nginx-$workers/nginx.pid;
error_log $work/nginx-$workers/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx-$workers/body;
  proxy_temp_path $work/nginx-$workers/proxy;
  fastcgi_temp_path $work/nginx-$workers/fastcgi;
  uwsgi_temp_path $work/nginx-$workers/uwsgi;
  scgi_temp_path $work/nginx-$workers/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/nginx-$workers/www;
  }
}
CONF
  nginx -p "$work/nginx-$workers" -c "$work/nginx-$workers/nginx.conf" -e "$work/nginx-$workers/error.log" &
  nginx_pid=$!
  pids+=("$nginx_pid")
  wait_for "http://127.0.0.1:$nginx_port/picture.jpg"
  echo "-- nginx, worker_processes $workers, the same file from disk"
  wrk -t 4 -c 64 -d "${hits_seconds}s" --latency "http://127.0.0.1:$nginx_port/picture.jpg"
  kill "$nginx_pid"
  wait "$nginx_pid" 2>/dev/null || true
done
stop_all
echo

echo "== 2. misses, K = 4, renders of 1 s, 8 connections, ${misses_seconds} s"
start_site 1000
start_serve "$work/cache-misses" --jobs 4 --queue 64
wrk -t 2 -c 8 -d "${misses_seconds}s" --timeout 40s --latency -s "$here/misses.lua" "http://127.0.0.1:$serve_port"
echo "renders made: $(curl -s "http://127.0.0.1:$serve_port/metrics" | awk '/^plakaru_serve_renders_total\{outcome="made"\}/ {print $2}')"
stop_all
echo

echo "== 3. overload: 40 connections of new pictures (ten times K = 4 at 1 s each), ${overload_seconds} s"
start_site 1000
start_serve "$work/cache-overload" --jobs 4 --queue 32
peak=0
(
  while kill -0 "$serve_pid" 2>/dev/null; do
    rss=$(tree_rss "$serve_pid")
    echo "$rss" >> "$work/rss.txt"
    sleep 1
  done
) &
sampler=$!
wrk -t 4 -c 40 -d "${overload_seconds}s" --timeout 40s --latency -s "$here/misses.lua" "http://127.0.0.1:$serve_port"
kill -0 "$serve_pid" && echo "the service is still running"
curl -s -o /dev/null -w 'healthz after the overload: %{http_code}\n' "http://127.0.0.1:$serve_port/healthz"
peak=$(sort -n "$work/rss.txt" | tail -n 1)
echo "resident memory, the service and its engine's processes: peak $((peak / 1024)) MiB," \
     "own peak $(( $(awk '/^VmHWM:/ {print $2}' "/proc/$serve_pid/status") / 1024)) MiB"
curl -s "http://127.0.0.1:$serve_port/metrics" | grep -E '^plakaru_serve_(requests_total|renders_total|cache_entries)'
kill "$sampler" 2>/dev/null || true
stop_all
python3 "$here/check_cache.py" "$work/cache-overload"
echo "machine load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
