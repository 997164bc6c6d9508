#!/usr/bin/env bash
# Builds Plakaru and runs it against the bundled demo site on loopback; stops the site when
# the program ends. Installs any missing Debian package first, so a fresh Debian 12 machine
# needs nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --target plakaru plakaru-demo-site

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display to show the windows on; run this from a desktop session" >&2
  echo "run.sh: (scripts/screenshots.sh shows the program at work on a virtual display)" >&2
  exit 1
fi

# The program's compiled-in site is 127.0.0.1:18080, the demo site's default port.
build/default/demo-site/plakaru-demo-site &
site=$!
trap 'kill "$site" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  curl -fs -o /dev/null http://127.0.0.1:18080/ && break
  kill -0 "$site" 2>/dev/null || { echo "run.sh: the demo site did not start" >&2; exit 1; }
  sleep 0.1
done

# The browser engine refuses to start its sandbox as root; only then is it switched off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
build/default/src/plakaru
