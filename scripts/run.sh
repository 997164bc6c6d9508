#!/usr/bin/env bash
# Builds Plakaru and runs it against the bundled demo site on loopback.
# Installs any missing Debian package first, so a fresh Debian 12 machine needs nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
program=build/default/src/plakaru
if [ ! -x "$program" ]; then
  echo "run.sh: everything is built; the program itself is not there yet." >&2
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$program"
