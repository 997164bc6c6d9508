#!/usr/bin/env bash
# A service's postrm (the demo site's, or the program's for plakaru-serve) against what its service
# leaves in /var/cache, each row in a root of its own (dpkg's DPKG_ROOT; the root's path holds a space and a '*', so an unquoted path in the
# script shows). As a dynamic user (DynamicUser=yes) systemd makes the cache as the folder
# /var/cache/private/plakaru-demo-site (private/ is 0700 and shared by every dynamic-user
# service) and the link /var/cache/plakaru-demo-site -> private/plakaru-demo-site; without one,
# /var/cache/plakaru-demo-site is the folder itself. Purge removes the service's own and nothing
# else; remove leaves the cache. deb-systemd-helper and systemctl are stand-ins that do nothing,
# so this machine's own state is never touched.
# usage: purge_test.sh POSTRM WORK_DIR [CACHE_NAME]  (the service's CacheDirectory=; the demo
# site's by default)
set -euo pipefail
postrm=$1 work=$2
name=${3:-plakaru-demo-site}

# One row: name | argument of postrm | what is there before (d:folder f:file l:link=target) |
# paths that must be gone after | paths that must still be there. Paths are inside the root.
dynamic="d:var/cache/private/${name} f:var/cache/private/${name}/fontconfig/cache-8
         l:var/cache/${name}=private/${name}"
ours="var/cache/${name} var/cache/private/${name}"
rows=(
  "the service never ran | purge | d:var/cache | $ours | var/cache"
  "the service ran as a dynamic user | purge | $dynamic | $ours | var/cache/private"
  "other services' caches stay | purge | $dynamic d:var/cache/private/other/x f:var/cache/private/${name}.old
     f:var/cache/${name}-2 l:var/cache/other=private/other
   | $ours | var/cache/private/other/x var/cache/private/${name}.old var/cache/${name}-2 var/cache/other"
  "the service ran without a dynamic user | purge | f:var/cache/${name}/fontconfig/cache-8 d:var/cache/private
   | var/cache/${name} | var/cache/private"
  "an administrator's link: the link goes, its target stays | purge
   | f:srv/demo-cache/kept l:var/cache/${name}=../../srv/demo-cache
   | var/cache/${name} | srv/demo-cache/kept"
  "a link to the private folder and that folder is gone | purge | d:var/cache/private
     l:var/cache/${name}=private/${name} | $ours | var/cache/private"
  "remove keeps the cache | remove | $dynamic | | var/cache/${name}/fontconfig/cache-8"
)

bin=$work/bin
rm -rf "$work"
mkdir -p "$bin"
for tool in deb-systemd-helper systemctl; do printf '#!/bin/sh\nexit 0\n' > "$bin/$tool"; chmod +x "$bin/$tool"; done
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; echo "${s%"${s##*[![:space:]]}"}"; }
there() { [ -e "$1" ] || [ -L "$1" ]; }

failures=0
row_number=0
for row in "${rows[@]}"; do
  row_number=$((row_number + 1))
  IFS='|' read -r name action setup gone kept <<< "$(tr '\n' ' ' <<< "$row")"
  name=$(trim "$name") action=$(trim "$action")
  root="$work/row $row_number *"
  mkdir -p "$root"
  set -f  # the rows' words are paths, never patterns
  for item in $setup; do
    path=$root/${item#?:}
    case "$item" in
      d:*) mkdir -p "$path" ;;
      f:*) mkdir -p "$(dirname "$path")" && echo cached > "$path" ;;
      l:*) mkdir -p "$(dirname "${path%%=*}")" && ln -s "${item#*=}" "${path%%=*}" ;;
    esac
  done
  [ -d "$root/var/cache/private" ] && chmod 0700 "$root/var/cache/private"
  status=0
  output=$(DPKG_ROOT=$root PATH="$bin:$PATH" sh "$postrm" "$action" 2>&1) || status=$?
  problems=""
  [ "$status" -eq 0 ] || problems+=" postrm $action exits with $status: $output;"
  for path in $gone; do there "$root/$path" && problems+=" $path is left;"; done
  for path in $kept; do there "$root/$path" || problems+=" $path is gone;"; done
  set +f
  if [ -n "$problems" ]; then
    echo "FAILED [$name]:$problems" >&2
    failures=$((failures + 1))
  else
    echo "ok [$name]"
  fi
done
[ "$failures" -eq 0 ] || { echo "purge_test.sh: $failures of ${#rows[@]} rows failed" >&2; exit 1; }
