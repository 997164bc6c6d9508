#!/usr/bin/env bash
# Pictures of both windows of the 64-bit program under Wine, on a virtual display, against the
# demo site on loopback, for people to look at: build/win64/screenshots/loading.png (behind the
# first message), message.png (the first message), main.png (the main window with the
# catalogue loaded) and gallery.png (every template at once, opened by its button). Compare them
# with the Linux ones (scripts/screenshots.sh).
# Usage: scripts/screenshots-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
# The demo site runs on Linux, on a port chosen free; the tour names it in the program's settings file.
cmake --preset asan > /dev/null
cmake --build --preset asan --target plakaru-demo-site
cmake --preset win64 > /dev/null
cmake --build --preset win64 --target plakaru_e2e plakaru_window_tour
site=$(sed -n 's/^PLAKARU_DEMO_SITE:FILEPATH=//p' build/win64/CMakeCache.txt)
out=$PWD/build/win64/screenshots
rm -rf "$out"
mkdir -p "$out"
programs=$PWD/build/win64/tests/e2e/win32
sh tests/e2e/win32/with_demo_site.sh "$site" - \
  cmake/wine-gui-run.sh "$PWD/build/win64/wine/gui" "$programs/plakaru_window_tour.exe" "$programs/plakaru_e2e.exe" "$out"
for picture in "$out"/*.bmp; do
  convert "$picture" "${picture%.bmp}.png"
  rm "$picture"
done
ls "$out"
