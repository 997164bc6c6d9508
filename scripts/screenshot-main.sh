#!/usr/bin/env bash
# Starts Plakaru on a virtual X display, confirms the loading window's two messages as a user
# would, and saves screenshots of the main window to build/screenshots/:
#   main-window.png  the main window alone
#   screen.png       the whole virtual screen
#   loading.png      the screen while the first loading message is open
# Usage: scripts/screenshot-main.sh [program]   (default: build/default/src/plakaru)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-display" ]; then
  program=${1:-build/default/src/plakaru}
  if [ ! -x "$program" ]; then
    echo "screenshot-main.sh: $program is not built (cmake --build --preset default --target plakaru)" >&2
    exit 1
  fi
  bash scripts/install-deps.sh
  # The browser engine refuses to start its sandbox as root; our machines run as root.
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --on-display "$program"
fi

program=$2
out=build/screenshots
mkdir -p "$out"
title='^Tarvix<Plakaru>$'  # the caption of the main window and of the loading messages

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Prints the id of the visible window with that title whose width is (or, with "not", is not) $2.
find_window() {
  local want=$1 width=$2 id geometry
  for id in $(xdotool search --onlyvisible --name "$title" 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry "$id" | awk '/Geometry/ {print $2}')
    if { [ "$want" = is ] && [ "${geometry%x*}" = "$width" ]; } ||
       { [ "$want" = not ] && [ "${geometry%x*}" != "$width" ]; }; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# Waits up to 60 s for the command to print a window id.
wait_for() {
  local id
  for _ in $(seq 600); do
    if id=$("$@"); then echo "$id"; return 0; fi
    kill -0 "$pid" 2>/dev/null || { echo "screenshot-main.sh: the program ended early" >&2; exit 1; }
    sleep 0.1
  done
  echo "screenshot-main.sh: timed out waiting for a window ($*)" >&2
  exit 1
}

main_width=789
for message in first second; do
  box=$(wait_for find_window not "$main_width")
  [ "$message" = first ] && import -window root "$out/loading.png"
  xdotool windowfocus --sync "$box" key --clearmodifiers Return
  # The box is gone before the next one is looked for.
  for _ in $(seq 100); do xdotool getwindowname "$box" >/dev/null 2>&1 && xdotool search --onlyvisible --name "$title" | grep -qx "$box" || break; sleep 0.1; done
  echo "confirmed the $message message"
done

main=$(wait_for find_window is "$main_width")
sleep 2  # let the first frames of the pictures and the fonts settle
import -window "$main" "$out/main-window.png"
import -window root "$out/screen.png"
echo "saved $out/main-window.png and $out/screen.png"
