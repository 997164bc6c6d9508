#!/usr/bin/env bash
# Builds Plakaru with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# Installs any missing Debian package first, so a fresh Debian 12 machine needs nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The browser engine refuses to start its sandbox as root; tests run as root on our machines.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
cmake --preset asan
cmake --build --preset asan
ctest --preset asan "$@"
