#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are not installed yet.
# The list's first part is always installed; a section headed "# [name] ..." only when asked for
# with --name: --windows (the Windows cross build, the test command), --package (the packaging
# tools, scripts/package.sh). Several may be given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sections=(base)
for arg in "$@"; do
  case "$arg" in
    --windows | --package) sections+=("${arg#--}") ;;
    *) echo "install-deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
mapfile -t wanted < <(awk -v want=" ${sections[*]} " '
  /^# \[[a-z]+\]/ { match($0, /\[[a-z]+\]/); section = substr($0, RSTART + 1, RLENGTH - 2); next }
  /^[[:space:]]*(#|$)/ { next }
  index(want, " " (section == "" ? "base" : section) " ") { print $1 }' "$here/debian-packages.txt")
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
