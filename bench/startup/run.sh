#!/usr/bin/env bash
# Start-up benchmark, in one run on one virtual X display:
#   - plakaru: time from launch to the loading window on screen; memory once the main window
#     is shown (both loading messages confirmed);
#   - minimal_browser: time to its window on screen and its memory, with the same start page.
# Memory is the resident set of the program's own process (RSS) and the proportional set of
# the program with its browser helper processes (PSS, shared pages counted once).
# Usage: bench/startup/run.sh [build dir]   (default: build/default, built with its targets
#        plakaru and minimal_browser)
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" != "--on-display" ]; then
  build=${1:-build/default}
  for program in "$build/src/plakaru" "$build/bench/startup/minimal_browser"; do
    [ -x "$program" ] || { echo "run.sh: $program is not built" >&2; exit 1; }
  done
  bash scripts/install-deps.sh
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --on-display "$build"
fi

build=$2
settle=3  # seconds the page and the pictures get before memory is read

now_ms() { date +%s%3N; }

# Ids of the visible windows of a process with the given size ("WxH").
window_of() {
  local pid=$1 size=$2 id
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$id" | awk '/Geometry/ {print $2}')" = "$size" ] && { echo "$id"; return 0; }
  done
  return 1
}

wait_window() {
  local id
  for _ in $(seq 3000); do
    if id=$(window_of "$@"); then echo "$id"; return 0; fi
    sleep 0.01
  done
  echo "run.sh: no window $2 of process $1" >&2
  return 1
}

# The loading messages carry the main window's caption; the main window is the 789 x 567 one.
visible_boxes() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$1" --name '^Tarvix<Plakaru>$' 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$id" | awk '/Geometry/ {print $2}')" != 789x567 ] && echo "$id"
  done
  return 0
}

wait_box() {
  local id
  for _ in $(seq 3000); do
    id=$(visible_boxes "$1" | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.01
  done
  echo "run.sh: no message box" >&2
  return 1
}

descendants() {
  local pid=$1 child
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do descendants "$child"; done
}

rss_kib() { awk '/VmRSS/ {print $2}' /proc/"$1"/status; }
pss_kib() {
  local total=0 pid
  for pid in $(descendants "$1"); do
    total=$((total + $(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# plakaru: the loading window, then both messages, then the main window.
start=$(now_ms)
"$build/src/plakaru" 2>/dev/null &
plakaru=$!
wait_window "$plakaru" 156x18 >/dev/null
loading_ms=$(( $(now_ms) - start ))
for _ in 1 2; do
  box=$(wait_box "$plakaru")
  xdotool windowfocus --sync "$box" key --clearmodifiers Return
  for _ in $(seq 500); do visible_boxes "$plakaru" | grep -qx "$box" || break; sleep 0.01; done
done
wait_window "$plakaru" 789x567 >/dev/null
sleep "$settle"
plakaru_rss=$(rss_kib "$plakaru")
plakaru_pss=$(pss_kib "$plakaru")
kill "$plakaru"; wait "$plakaru" 2>/dev/null || true

# The minimal program with the same start page.
start=$(now_ms)
"$build/bench/startup/minimal_browser" 2>/dev/null &
minimal=$!
wait_window "$minimal" 424x144 >/dev/null
minimal_ms=$(( $(now_ms) - start ))
sleep "$settle"
minimal_rss=$(rss_kib "$minimal")
minimal_pss=$(pss_kib "$minimal")
kill "$minimal"; wait "$minimal" 2>/dev/null || true

printf '%-16s %18s %14s %22s\n' program "window on screen" "RSS (own)" "PSS (with helpers)"
printf '%-16s %15d ms %11d KiB %19d KiB\n' plakaru "$loading_ms" "$plakaru_rss" "$plakaru_pss"
printf '%-16s %15d ms %11d KiB %19d KiB\n' minimal_browser "$minimal_ms" "$minimal_rss" "$minimal_pss"
awk -v a="$plakaru_rss" -v b="$minimal_rss" -v c="$plakaru_pss" -v d="$minimal_pss" \
  'BEGIN { printf "plakaru / minimal: RSS %.2fx, PSS %.2fx (target: at most 1.30x)\n", a / b, c / d }'
