#!/bin/sh
# Runs a 64-bit Windows program under Wine for ctest and the build.
# usage: wine-run.sh PREFIX PROGRAM [ARGS...]
# PREFIX is a Wine prefix inside the build folder. It is created on first use, once, under a
# lock so that parallel tests do not race to create it. The 64-bit loader is called directly:
# with the 32-bit Wine installed the `wine` wrapper would pick the 32-bit loader, which our
# kernels refuse.
set -eu
prefix=$1
shift
loader=${PLAKARU_WINE_LOADER:-/usr/lib/wine/wine64}
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No menu entries, file associations or Mono/Gecko installers when the prefix is made.
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
mkdir -p "$(dirname "$prefix")"
if [ ! -f "$prefix/.plakaru-ready" ]; then
    (
        flock 9
        if [ ! -f "$prefix/.plakaru-ready" ]; then
            "$loader" wineboot --init >/dev/null 2>&1 || true
            touch "$prefix/.plakaru-ready"
        fi
    ) 9>"$prefix.lock"
fi
exec "$loader" "$@"
