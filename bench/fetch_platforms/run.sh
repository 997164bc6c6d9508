#!/usr/bin/env bash
# HttpFetch over WinINet under Wine against HttpFetch over libcurl natively, side by side in one
# run: the same 16 MiB body from the same loopback server, alternating rounds.
# Build first: cmake --build --preset default --target fetch_platform_bench
#              cmake --build --preset win64 --target fetch_platform_bench
# usage: bench/fetch_platforms/run.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-5}
native=build/default/bench/fetch_platforms/fetch_platform_bench
windows=build/win64/bench/fetch_platforms/fetch_platform_bench.exe
folder=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$folder"' EXIT
size=$((16 * 1024 * 1024))
head -c "$size" /dev/urandom >"$folder/body.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$folder" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$port/body.bin" && break; sleep 0.1; done
address="http://127.0.0.1:$port/body.bin"
echo "client median_s MiB/s ($rounds rounds each, 16 MiB body)"
for pass in 1 2; do
  "$native" "$address" "$size" "$rounds"
  cmake/wine-run.sh "$PWD/build/win64/wine/console" "$windows" "$address" "$size" "$rounds"
done
