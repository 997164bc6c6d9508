#!/bin/sh
# Runs a 64-bit Windows program with windows under Wine, on a virtual X display of its own.
# usage: wine-gui-run.sh PREFIX PROGRAM [ARGS...]
# Wine picks its display driver when the first program of a prefix starts, so GUI programs use
# a prefix of their own (never the console tests' one). Each run ends the prefix's server
# afterwards: the next run brings a new display, which a lingering server would not see.
# The prefix maps the Chinese Song face names to a Song face installed on the machine, so the
# layouts' fonts draw their glyphs.
set -eu
prefix=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
loader=${PLAKARU_WINE_LOADER:-/usr/lib/wine/wine64}
server=${PLAKARU_WINE_SERVER:-/usr/lib/wine/wineserver64}
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
export LANG=C.UTF-8
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.plakaru-fonts" ]; then
    "$loader" wineboot --init >/dev/null 2>&1 || true
    for face in SimSun 宋体 NSimSun 新宋体; do
        "$loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "AR PL UMing CN" /f >/dev/null 2>&1
    done
    "$server" -w || true
    touch "$prefix/.plakaru-ready" "$prefix/.plakaru-fonts"
fi
# The virtual display has no window manager: Wine then waits two seconds for one at every
# visible window that goes away, unless it manages its windows itself. So it does, except for
# the programs named in PLAKARU_WINE_MANAGED (file names, space-separated): those that move
# real input through the display, which needs windows the X server knows as managed.
if [ ! -f "$prefix/.plakaru-unmanaged" ]; then
    "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    "$server" -w || true
    touch "$prefix/.plakaru-unmanaged"
fi
for name in ${PLAKARU_WINE_MANAGED:-}; do
    if [ ! -f "$prefix/.plakaru-managed-$name" ]; then
        "$loader" reg add "HKCU\\Software\\Wine\\AppDefaults\\$name\\X11 Driver" /v Managed /d Y /f >/dev/null 2>&1
        "$server" -w || true
        touch "$prefix/.plakaru-managed-$name"
    fi
done
# PLAKARU_WINE_DPI: the dots per inch of the prefix's screen (its LogPixels), for a prefix of
# its own; the default is 96.
if [ -n "${PLAKARU_WINE_DPI:-}" ] && [ ! -f "$prefix/.plakaru-dpi-$PLAKARU_WINE_DPI" ]; then
    "$loader" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$PLAKARU_WINE_DPI" /f >/dev/null 2>&1
    "$server" -w || true
    touch "$prefix/.plakaru-dpi-$PLAKARU_WINE_DPI"
fi
status=0
if [ -n "${PLAKARU_WINE_WINDOW_MANAGER:-}" ]; then
    # A window manager on the display first (PLAKARU_WINE_WINDOW_MANAGER, e.g. openbox), for the
    # programs that test what the user sees with one: activation and focus as on a desktop. The
    # program starts once the manager has announced itself on the root window.
    xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
        "$0" >/dev/null 2>&1 &
        tries=0
        while [ $tries -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
            sleep 0.1
            tries=$((tries + 1))
        done
        exec "$@"' "$PLAKARU_WINE_WINDOW_MANAGER" "$here/wine-run.sh" "$prefix" "$@" || status=$?
else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$here/wine-run.sh" "$prefix" "$@" || status=$?
fi
"$server" -k >/dev/null 2>&1 || true
exit $status
