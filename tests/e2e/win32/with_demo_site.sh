#!/bin/sh
# Runs COMMAND while the Linux demo site listens on a loopback port that the system chose free
# at run time; COMMAND finds the site as PLAKARU_E2E_SITE ("127.0.0.1:PORT") in its environment,
# which Wine hands on to Windows programs, and names it in the settings file of the program it
# runs. With a VERSION_FILE (not "-") the site publishes that file's content as its version
# record, read again on every request.
# usage: with_demo_site.sh DEMO_SITE VERSION_FILE COMMAND [ARGS...]
set -eu
site=$1 version_file=$2
shift 2
if [ ! -x "$site" ]; then
    echo "with_demo_site.sh: the demo site $site is not built. Build it first with the Linux preset" \
         "(cmake --build --preset asan --target plakaru-demo-site), or point PLAKARU_DEMO_SITE at it." >&2
    exit 1
fi
log=$(mktemp -d)
site_pid=
cleanup() {
    if [ -n "$site_pid" ]; then
        kill "$site_pid" 2>/dev/null || true
        wait "$site_pid" 2>/dev/null || true
    fi
    rm -rf "$log"
}
trap cleanup EXIT
export ASAN_OPTIONS=detect_leaks=0
if [ "$version_file" = - ]; then
    "$site" --port 0 --print-port > "$log/site.out" 2> "$log/site.err" &
else
    "$site" --port 0 --print-port --version-file "$version_file" > "$log/site.out" 2> "$log/site.err" &
fi
site_pid=$!
tries=0
until [ -s "$log/site.out" ]; do
    if ! kill -0 "$site_pid" 2>/dev/null; then
        echo "with_demo_site.sh: the demo site did not start:" >&2
        cat "$log/site.err" >&2
        site_pid=
        exit 1
    fi
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || { echo "with_demo_site.sh: the demo site did not report its port" >&2; exit 1; }
    sleep 0.05
done
port=$(head -n 1 "$log/site.out")
case $port in
    '' | *[!0-9]*) echo "with_demo_site.sh: the demo site reported no port: $port" >&2; exit 1 ;;
esac
export PLAKARU_E2E_SITE="127.0.0.1:$port"
"$@"
