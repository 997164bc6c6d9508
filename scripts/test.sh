#!/usr/bin/env bash
# Builds Plakaru with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test; then
# cross-compiles the Windows build (64-bit and 32-bit) and runs the 64-bit tests under Wine.
# Installs any missing Debian package first, so a fresh Debian 12 machine needs nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
# The browser engine refuses to start its sandbox as root; tests run as root on our machines.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
cmake --preset asan
cmake --build --preset asan
ctest --preset asan "$@"

# Windows: both architectures must build (without warnings); only the 64-bit one can run here.
windows_start=$SECONDS
cmake --preset win64
cmake --build --preset win64
cmake --preset win32
cmake --build --preset win32
ctest --preset win64
echo "Windows build and tests took $((SECONDS - windows_start)) s"
