#!/usr/bin/env bash
# Start-up benchmark, in one run on one virtual X display, against the bundled demo site on
# loopback (plakaru and the minimal browser are pointed at it):
#   - plain_window (the floor): time from launch to its plain 156 x 18 window on screen;
#   - plakaru: time from launch to the loading window on screen; time from confirming the
#     loading window's first message to the main window on screen, its catalogue filled (the
#     2 s loading timer, the catalogue load, the second message confirmed at once); memory once
#     the main window is shown;
#   - minimal_browser: time to its window on screen and its memory, with the same start page
#     (the generator home); once as built (OpenGL compositing), once composited in software as
#     plakaru's never-shown browser is.
# A window's moment on screen is when the X server reports it mapped (window_mapped listens for
# it), to the millisecond.
# Memory is the resident set of the program's own process (RSS) and the proportional set of
# the program with its browser helper processes (PSS, shared pages counted once). A table of the
# own process's memory by kind of mapping (fonts, code, heap, ...) follows.
# Usage: bench/startup/run.sh [build dir]   (default: build/default, built with its targets
#        plakaru, plakaru-demo-site, minimal_browser, plain_window and window_mapped)
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" != "--on-display" ]; then
  build=${1:-build/default}
  for program in "$build/src/plakaru" "$build/demo-site/plakaru-demo-site" \
    "$build/bench/startup/minimal_browser" "$build/bench/startup/plain_window" \
    "$build/bench/startup/window_mapped"; do
    [ -x "$program" ] || { echo "run.sh: $program is not built" >&2; exit 1; }
  done
  bash scripts/install-deps.sh
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --on-display "$build"
fi

build=$2
settle=3  # seconds the page and the pictures get before memory is read
loading_timer_ms=2000
work=$(mktemp -d)
site=
watcher=
cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
  [ -n "$site" ] && kill "$site" 2>/dev/null && wait "$site" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { date +%s%3N; }

# The demo site on a free loopback port; plakaru finds it through its settings file.
QT_QPA_PLATFORM=offscreen "$build/demo-site/plakaru-demo-site" --port 0 --print-port >"$work/site.out" 2>/dev/null &
site=$!
for _ in $(seq 500); do [ -s "$work/site.out" ] && break; sleep 0.01; done
port=$(head -1 "$work/site.out")
[ -n "$port" ] || { echo "run.sh: the demo site did not start" >&2; exit 1; }
home="http://127.0.0.1:$port/"
mkdir -p "$work/config/plakaru"
printf 'site=127.0.0.1:%s\ngenerator_home=%s\n' "$port" "$home" >"$work/config/plakaru/plakaru.ini"

# Listens for the next window of the given size ("WxH") to be mapped; wait_mapped then sets
# `mapped` to the moment (ms) the X server reported it.
watch_map() {
  : >"$work/mapped"
  "$build/bench/startup/window_mapped" "$1" >"$work/mapped" &
  watcher=$!
  for _ in $(seq 1000); do grep -qx ready "$work/mapped" && return 0; sleep 0.005; done
  echo "run.sh: window_mapped did not start" >&2
  return 1
}
wait_mapped() {
  wait "$watcher" || { echo "run.sh: no window mapped" >&2; return 1; }
  watcher=
  mapped=$(tail -1 "$work/mapped")
}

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
    sleep 0.005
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
    sleep 0.005
  done
  echo "run.sh: no message box" >&2
  return 1
}

# Confirms the next message box; confirmed_at is the moment the key goes out.
confirm_box() {
  local box
  box=$(wait_box "$1")
  confirmed_at=$(now_ms)
  xdotool windowfocus --sync "$box" key --clearmodifiers Return
  for _ in $(seq 500); do visible_boxes "$1" | grep -qx "$box" || break; sleep 0.005; done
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

# The floor: a plain window of the loading window's size.
watch_map 156x18
start=$(now_ms)
"$build/bench/startup/plain_window" 2>/dev/null &
floor=$!
wait_mapped
floor_ms=$(( mapped - start ))
wait_window "$floor" 156x18 >/dev/null
kill "$floor"; wait "$floor" 2>/dev/null || true

# plakaru: the loading window, then both messages, then the main window.
watch_map 156x18
start=$(now_ms)
XDG_CONFIG_HOME="$work/config" "$build/src/plakaru" 2>/dev/null &
plakaru=$!
wait_mapped
loading_ms=$(( mapped - start ))
wait_window "$plakaru" 156x18 >/dev/null
confirm_box "$plakaru"
confirmed=$confirmed_at
confirm_box "$plakaru"
wait_window "$plakaru" 789x567 >/dev/null
usable_ms=$(( $(now_ms) - confirmed ))
sleep "$settle"
plakaru_rss=$(rss_kib "$plakaru")
plakaru_pss=$(pss_kib "$plakaru")
cp /proc/"$plakaru"/smaps "$work/plakaru.smaps"
kill "$plakaru"; wait "$plakaru" 2>/dev/null || true

# The minimal program with the same start page: as built, then composited in software.
run_minimal() {
  local start minimal
  watch_map 424x144
  start=$(now_ms)
  env "$@" "$build/bench/startup/minimal_browser" "$home" 2>/dev/null &
  minimal=$!
  wait_mapped
  minimal_ms=$(( mapped - start ))
  wait_window "$minimal" 424x144 >/dev/null
  sleep "$settle"
  minimal_rss=$(rss_kib "$minimal")
  minimal_pss=$(pss_kib "$minimal")
  cp /proc/"$minimal"/smaps "$work/minimal.smaps"
  kill "$minimal"; wait "$minimal" 2>/dev/null || true
}
run_minimal QT_QUICK_BACKEND=software QT_XCB_GL_INTEGRATION=none
soft_ms=$minimal_ms soft_rss=$minimal_rss soft_pss=$minimal_pss
mv "$work/minimal.smaps" "$work/soft.smaps"
run_minimal

printf '%-24s %18s %14s %22s\n' program "window on screen" "RSS (own)" "PSS (with helpers)"
printf '%-24s %15d ms\n' plain_window "$floor_ms"
printf '%-24s %15d ms %11d KiB %19d KiB\n' plakaru "$loading_ms" "$plakaru_rss" "$plakaru_pss"
printf '%-24s %15d ms %11d KiB %19d KiB\n' minimal_browser "$minimal_ms" "$minimal_rss" "$minimal_pss"
printf '%-24s %15d ms %11d KiB %19d KiB\n' "minimal_browser software" "$soft_ms" "$soft_rss" "$soft_pss"
awk -v p="$loading_ms" -v f="$floor_ms" -v m="$minimal_ms" \
  'BEGIN { printf "plakaru first window: %.2fx the floor (goal: at most 1.3x), %.2fx minimal_browser\n", p / f, p / m }'
awk -v u="$usable_ms" -v t="$loading_timer_ms" \
  'BEGIN { printf "plakaru first message confirmed to main window with catalogue: %d ms, %d ms beyond the %d ms timer (goal: at most 150)\n", u, u - t, t }'
awk -v a="$plakaru_rss" -v b="$minimal_rss" -v c="$plakaru_pss" -v d="$minimal_pss" \
  'BEGIN { printf "plakaru / minimal_browser: RSS %.2fx, PSS %.2fx\n", a / b, c / d }'
awk -v a="$plakaru_rss" -v b="$soft_rss" -v c="$plakaru_pss" -v d="$soft_pss" \
  'BEGIN { printf "plakaru / minimal_browser software: RSS %.2fx (goal: at most 1.1x), PSS %.2fx (goal: at most 1.02x)\n", a / b, c / d }'

# The own process's memory by kind of mapping, in KiB.
echo
printf '%-20s %20s %20s %20s\n' "own process, KiB" "plakaru RSS / PSS" "minimal RSS / PSS" "software RSS / PSS"
join -a1 -a2 -e0 -o 0,1.2,1.3,2.2,2.3,2.4,2.5 \
  <(awk -f bench/startup/mappings.awk "$work/plakaru.smaps" | sort) \
  <(join -a1 -a2 -e0 -o 0,1.2,1.3,2.2,2.3 <(awk -f bench/startup/mappings.awk "$work/minimal.smaps" | sort) \
     <(awk -f bench/startup/mappings.awk "$work/soft.smaps" | sort) | sort) |
  awk '{ printf "%-20s %9d / %8d %9d / %8d %9d / %8d\n", $1, $2, $3, $4, $5, $6, $7 }'
