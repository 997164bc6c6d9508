#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are not installed yet.
# The packages after the "# [windows]" line (the Windows cross build) only with --windows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=(sed '/^# \[windows\]/,$d')
if [ "${1:-}" = "--windows" ]; then list=(cat); fi
mapfile -t wanted < <("${list[@]}" "$here/debian-packages.txt" | grep -vE '^\s*(#|$)')
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
