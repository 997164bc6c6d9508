#!/usr/bin/env bash
# Makes a picture with the real program against the demo site on a virtual display, as a user
# would, then every template at once, and saves pictures of the loading, main and gallery windows
# to build/screenshots/ for people to look at; the main window after the generate and the gallery
# also go to docs/ (main-window.png, gallery-window.png), the pictures the README shows.
# Usage: scripts/screenshots.sh [build dir]   (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
bash scripts/install-deps.sh
if [ "$build" = build/default ]; then
  cmake --preset default > /dev/null
  cmake --build --preset default --target plakaru_tour
fi
# The browser engine refuses to start its sandbox as root; our machines run as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/e2e/plakaru_tour" build/screenshots
cp build/screenshots/main-window.png docs/main-window.png
cp build/screenshots/gallery-window.png docs/gallery-window.png
