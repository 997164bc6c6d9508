#!/usr/bin/env bash
# Builds plakaru.exe for 64-bit and 32-bit Windows, cross-compiled with MinGW-w64:
# build/win64/src/plakaru.exe and build/win32/src/plakaru.exe, one file each.
# Installs any missing Debian package first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
for preset in win64 win32; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" --target plakaru
done
ls -l build/win64/src/plakaru.exe build/win32/src/plakaru.exe
