#!/usr/bin/env bash
# A package's service file as systemd reads it. The package's component (the demo site's, or
# the program's with plakaru-serve) is installed into a root of its own, as its package lays it
# out (the program in /usr/bin, the service in /lib/systemd/system, the manual page), next to
# the system's own units that every service
# depends on (sysinit.target, basic.target, ...), copied from this machine's systemd. Then
# `systemd-analyze verify` reads the service in that root without a running systemd: it must
# say nothing (a warning such as an unknown key or a setting it ignores counts as a fault) and
# find the program the service starts; each manual page the service names must be installed.
# With a THRESHOLD, `systemd-analyze security --offline` must rate the service's exposure at most
# THRESHOLD tenths (its scale is 0 to 10).
# usage: unit_verify.sh SYSTEMD_ANALYZE CMAKE BUILD_DIR WORK_DIR [COMPONENT UNIT [THRESHOLD]]
set -euo pipefail
analyze=$1 cmake=$2 build=$3 root=$4
component=${5:-demosite}
unit_name=${6:-plakaru-demo-site.service}
threshold=${7:-}
system_units=/lib/systemd/system  # Debian's systemd package keeps its units here
fail() { echo "unit_verify.sh: FAILED: $*" >&2; exit 1; }

command -v "$analyze" > /dev/null ||
  fail "no systemd-analyze: install Debian's systemd package (bash scripts/install-deps.sh --windows)"
[ -f "$system_units/sysinit.target" ] || fail "no systemd units in $system_units"

rm -rf "$root"
mkdir -p "$root/lib/systemd"
cp -R "$system_units" "$root/lib/systemd/"
rm -f "$root/lib/systemd/system/$unit_name"  # one this machine may have installed
DESTDIR=$root "$cmake" --install "$build" --component "$component" --prefix /usr > "$root.install.log" ||
  fail "installing the $component component (see $root.install.log)"
unit=$root/lib/systemd/system/$unit_name
[ -f "$unit" ] || fail "the component installs no /lib/systemd/system/$unit_name"

# Offline: no generators, no `man` (the pages are looked for in the root below).
status=0
messages=$(SYSTEMD_LOG_COLOR=0 "$analyze" verify --root="$root" --generators=no --man=no "$unit" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "systemd-analyze verify exits with $status: $messages"
[ -z "$messages" ] || fail "systemd-analyze verify has something to say: $messages"

pages=0
for page in $(sed -n 's/^Documentation=//p' "$unit"); do
  case "$page" in
    man:*\(*\))
      name=${page#man:} section=${page##*(}
      name=${name%(*} section=${section%)}
      [ -f "$root/usr/share/man/man$section/$name.$section.gz" ] ||
        fail "$unit_name names $page, which the component does not install"
      pages=$((pages + 1))
      ;;
  esac
done
[ "$pages" -gt 0 ] || fail "$unit_name names no manual page in Documentation="
if [ -n "$threshold" ]; then
  status=0
  rating=$(SYSTEMD_LOG_COLOR=0 "$analyze" security --offline=yes --root="$root" --threshold="$threshold" "$unit" 2>&1) ||
    status=$?
  [ "$status" -eq 0 ] || fail "systemd-analyze security rates $unit_name over $threshold: $(echo "$rating" | tail -n 1)"
  echo "unit_verify.sh: $(echo "$rating" | tail -n 1)"
fi
echo "unit_verify.sh: $unit_name verifies; its program and $pages manual page(s) are installed"
