#!/usr/bin/env bash
# Size and memory of the Windows program, next to the Linux program's memory in the same run:
#   - the size of plakaru.exe for 64-bit and 32-bit Windows, as built (with debug information)
#     and stripped;
#   - under Wine, on a virtual display, the 64-bit program at its main window (both loading
#     messages confirmed, the catalogue loaded from the demo site): the resident set (VmRSS) of
#     the program's own process, and the proportional set (PSS) of the Wine processes of its
#     prefix that serve it (wineserver, the desktop explorer.exe, services and devices);
#   - the Linux program at its main window, by bench/startup/run.sh, with the demo site on the
#     port it has compiled in.
# Usage: bench/windows/run.sh   (builds what it needs: presets win64, win32, asan's demo site,
#        and the default preset's plakaru and minimal_browser)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
bash scripts/install-deps.sh --windows >/dev/null
for preset in win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target plakaru >/dev/null
done
cmake --build --preset win64 --target plakaru_e2e plakaru_window_tour >/dev/null
cmake --preset asan >/dev/null
cmake --build --preset asan --target plakaru-demo-site >/dev/null
cmake --preset default >/dev/null
cmake --build --preset default --target plakaru minimal_browser plakaru-demo-site >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== Size of plakaru.exe"
for entry in "win64 x86_64" "win32 i686"; do
  set -- $entry
  exe=build/$1/src/plakaru.exe
  "$2-w64-mingw32-strip" -o "$work/stripped.exe" "$exe"
  printf '%-6s %10d bytes as built, %10d bytes stripped\n' "$1" "$(stat -c %s "$exe")" \
    "$(stat -c %s "$work/stripped.exe")"
done

# The Wine processes of a prefix: their ids, found by the prefix in their environment.
prefix_processes() {
  local pid
  for pid in /proc/[0-9]*; do
    pid=${pid#/proc/}
    tr '\0' '\n' 2>/dev/null < /proc/"$pid"/environ | grep -qx "WINEPREFIX=$1" && echo "$pid"
  done
  return 0
}
rss_kib() { awk '/VmRSS/ {print $2}' /proc/"$1"/status 2>/dev/null || echo 0; }
pss_kib() { awk '/^Pss:/ {print $2}' /proc/"$1"/smaps_rollup 2>/dev/null || echo 0; }
name_of() { tr '\0' ' ' < /proc/"$1"/cmdline | awk '{print $1}' | sed 's|.*[/\\]||'; }

echo "== The 64-bit program under Wine at its main window"
prefix=$root/build/win64/wine/gui
site=$(sed -n 's/^PLAKARU_DEMO_SITE:FILEPATH=//p' build/win64/CMakeCache.txt)
programs=$root/build/win64/tests/e2e/win32
sh tests/e2e/win32/with_demo_site.sh "$site" - \
  cmake/wine-gui-run.sh "$prefix" "$programs/plakaru_window_tour.exe" "$programs/plakaru_e2e.exe" "$work" --hold 8 \
  > "$work/tour.log" 2>&1 &
tour=$!
for _ in $(seq 1200); do
  grep -q "main window" "$work/tour.log" 2>/dev/null && break
  kill -0 "$tour" 2>/dev/null || break
  sleep 0.1
done
grep -q "main window" "$work/tour.log" || { cat "$work/tour.log" >&2; echo "run.sh: the program did not reach its main window" >&2; exit 1; }
sleep 2  # the pictures and the list settle
program_rss=0
support_pss=0
for pid in $(prefix_processes "$prefix"); do
  name=$(name_of "$pid")
  case $name in
    plakaru_e2e.exe) program_rss=$(rss_kib "$pid"); printf '  %-24s RSS %8d KiB, PSS %8d KiB\n' "$name" "$program_rss" "$(pss_kib "$pid")" ;;
    plakaru_window_tour.exe|xvfb-run|Xvfb|sh|bash|wine-run.sh|wine-gui-run.sh) ;;
    *) pss=$(pss_kib "$pid"); support_pss=$((support_pss + pss)); printf '  %-24s RSS %8d KiB, PSS %8d KiB\n' "$name" "$(rss_kib "$pid")" "$pss" ;;
  esac
done
wait "$tour" || { cat "$work/tour.log" >&2; exit 1; }
printf 'plakaru.exe (64-bit, Wine): RSS %d KiB own; Wine support processes PSS %d KiB together\n' \
  "$program_rss" "$support_pss"

echo "== The Linux program at its main window (bench/startup/run.sh)"
# It starts its own demo site on a free port and names it in the program's settings file.
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
bash bench/startup/run.sh build/default
