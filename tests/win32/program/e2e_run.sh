#!/bin/sh
# Runs the Windows end-to-end test: the Linux demo site on the loopback port compiled into the
# test copy of the program, and the driver under Wine on a virtual display.
# usage: e2e_run.sh DEMO_SITE PORT WINE_GUI_RUN PREFIX DRIVER PROGRAM
set -eu
site=$1 port=$2 gui_run=$3 prefix=$4 driver=$5 program=$6
if [ ! -x "$site" ]; then
    echo "e2e_run.sh: the demo site $site is not built. Build it first with the Linux preset" \
         "(cmake --build --preset asan --target plakaru-demo-site), or point PLAKARU_DEMO_SITE at it." >&2
    exit 1
fi
work=$(mktemp -d)
site_pid=
cleanup() {
    if [ -n "$site_pid" ]; then
        kill "$site_pid" 2>/dev/null || true
        wait "$site_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# The driver publishes the version record it wants in this file; the site reads it on each request.
: > "$work/version.txt"
ASAN_OPTIONS=detect_leaks=0 "$site" --port "$port" --print-port --version-file "$work/version.txt" \
    > "$work/site.out" 2> "$work/site.err" &
site_pid=$!
tries=0
until [ -s "$work/site.out" ]; do
    if ! kill -0 "$site_pid" 2>/dev/null; then
        echo "e2e_run.sh: the demo site did not start on port $port (is the port taken?):" >&2
        cat "$work/site.err" >&2
        site_pid=
        exit 1
    fi
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || { echo "e2e_run.sh: the demo site did not report its port" >&2; exit 1; }
    sleep 0.05
done
"$gui_run" "$prefix" "$driver" "$program" "$work/version.txt"
