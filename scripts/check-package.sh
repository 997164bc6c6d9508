#!/usr/bin/env bash
# The Debian packages end to end, as a user gets them: builds them (scripts/package.sh --debian),
# makes a fresh Debian 12 root with debootstrap, installs both packages there with apt, purges
# the demo site's package before its service ever ran (nothing of it may be left) and installs
# it again, starts the demo site from its package's service file (no systemd runs in the root),
# runs /usr/bin/plakaru as a normal user on a virtual display, chooses the first template,
# generates and saves, checks that the picture is in ~/Pictures/Plakaru/ with the bytes the site
# renders; then makes what a run of the service under systemd leaves (the dynamic user's cache
# folder with a file in it, and the link to it), purges both packages and checks that nothing of
# theirs is left, the service's cache included.
# Needs root (debootstrap, chroot, mounts) and deb.debian.org. Takes several minutes.
# Usage: scripts/check-package.sh [work folder]   (default build/check-package)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(realpath -m "${1:-build/check-package}")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
port=18080  # the demo site's port in its service file, and the program's compiled-in site
user=tester

if [ "$(id -u)" -ne 0 ]; then echo "check-package.sh: run as root (debootstrap, chroot)" >&2; exit 2; fi
say() { printf '[check-package %s] %s\n' "$(date +%T)" "$*"; }
fail() { say "FAILED: $*" >&2; exit 1; }
if curl -s -o /dev/null "http://127.0.0.1:$port/"; then
  fail "port $port is in use on this machine; the demo site of the package needs it"
fi

bash scripts/package.sh --debian
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
debs=(build/packages/plakaru_"${version}"_amd64.deb build/packages/plakaru-demo-site_"${version}"_amd64.deb)

# --- a fresh Debian 12 root ----------------------------------------------------------------------
root=$work/root
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for mount in tmp/.X11-unix dev/shm dev/pts dev sys proc; do
    mountpoint -q "$root/$mount" 2> /dev/null && umount -l "$root/$mount"
  done
  return 0
}
trap cleanup EXIT
cleanup
rm -rf "$root"
mkdir -p "$work"
# The downloaded base system is kept between runs; each run unpacks it into a new root.
base=$work/bookworm-minbase.tar
if [ ! -s "$base" ]; then
  say "debootstrap bookworm from $mirror"
  debootstrap --variant=minbase --make-tarball="$base.part" bookworm "$work/tarball-root" "$mirror" > "$work/debootstrap.log"
  mv "$base.part" "$base"
  rm -rf "$work/tarball-root"
fi
debootstrap --variant=minbase --unpack-tarball="$base" bookworm "$root" "$mirror" >> "$work/debootstrap.log"
echo "deb $mirror bookworm main" > "$root/etc/apt/sources.list"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts -o newinstance devpts "$root/dev/pts"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -q > "$work/apt.log"

# --- install -------------------------------------------------------------------------------------
cp "${debs[@]}" "$root/tmp/"
say "installing ${debs[*]##*/}"
started=$(date +%s.%N)
in_root apt-get install -y -q "${debs[@]/#build\/packages\//\/tmp\/}" >> "$work/apt.log" 2>&1 ||
  { tail -30 "$work/apt.log"; fail "apt-get install"; }
installed=$(date +%s.%N)
in_root dpkg-query -W plakaru plakaru-demo-site
[ -x "$root/usr/bin/plakaru" ] || fail "no /usr/bin/plakaru"
[ "$(in_root /usr/bin/plakaru --version)" = "plakaru $version" ] || fail "plakaru --version"
[ "$(in_root /usr/bin/plakaru-make --version)" = "plakaru-make $version" ] || fail "plakaru-make --version"
[ -f "$root/usr/share/man/man1/plakaru-make.1.gz" ] || fail "no manual page for plakaru-make"
# Without a site the program cannot start: the demo site comes along; and Qt's own texts come
# in the user's language.
dpkg-deb -f "${debs[0]}" Recommends | grep -qw plakaru-demo-site || fail "plakaru does not recommend plakaru-demo-site"
dpkg-deb -f "${debs[0]}" Depends | grep -qw qt6-translations-l10n || fail "plakaru does not depend on qt6-translations-l10n"
[ -f "$root/usr/share/qt6/translations/qtbase_zh_CN.qm" ] || fail "Qt's Chinese translation is not installed"
ours=$(in_root dpkg -L plakaru plakaru-demo-site | sort -u)
in_root dpkg -L plakaru plakaru-demo-site | sort -u > "$work/files-of-packages.txt"
site_files=$(in_root dpkg -L plakaru-demo-site | sort -u)

# Fails when a file of the list $2 (dpkg -L) is left in the root, or anything whose name holds
# $3 outside the users' folders; $1 says after what.
nothing_left() {
  local path left=""
  while read -r path; do
    [ -n "$path" ] || continue
    # Folders are shared with other packages (and /lib is a link to one); files must be gone.
    if { [ -e "$root$path" ] || [ -L "$root$path" ]; } && [ ! -d "$root$path" ]; then left+="$path "; fi
  done <<< "$2"
  [ -z "$left" ] || fail "files of the packages left after $1: $left"
  local found
  found=$(cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./home \) -prune -o -iname "*$3*" -print)
  [ -z "$found" ] || fail "left after $1: $found"
}
# Fails when dpkg still has a package of $2...: a purged package is unknown, or known (as a name
# another package refers to) as not installed.
purged() {
  local after=$1 package status
  shift
  for package in "$@"; do
    status=$(in_root dpkg-query -W -f='${db:Status-Status}' "$package" 2> /dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] || fail "$package is $status after $after"
  done
}

# --- a purge of the demo site's package whose service never ran ---------------------------------
in_root apt-get purge -y -q plakaru-demo-site >> "$work/apt.log" 2>&1 || fail "apt-get purge of plakaru-demo-site before its service ran"
nothing_left "the purge of plakaru-demo-site before its service ran" "$site_files" plakaru-demo-site
purged "its purge before its service ran" plakaru-demo-site
say "purged plakaru-demo-site before its service ran: nothing of it is left; installing it again"
in_root apt-get install -y -q "/tmp/${debs[1]##*/}" >> "$work/apt.log" 2>&1 ||
  { tail -30 "$work/apt.log"; fail "apt-get install of plakaru-demo-site after its purge"; }

# --- the demo site, as its service file starts it ------------------------------------------------
unit=$root/lib/systemd/system/plakaru-demo-site.service
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ -n "$exec_start" ] || fail "no ExecStart in the service file"
say "starting the demo site: $exec_start"
chroot --userspec=nobody:nogroup "$root" env -i PATH=/usr/bin:/bin HOME=/nonexistent XDG_CACHE_HOME=/tmp \
  $exec_start > "$work/site.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do curl -fs -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
curl -fs -o "$work/home.html" "http://127.0.0.1:$port/" || fail "the demo site did not start (see $work/site.log)"

# The picture the first template gives with the four lines the main window starts with.
render=$(grep -o "src=\"http://127.0.0.1:$port/render/[^\"?]*" "$work/home.html" | head -1 | cut -d'"' -f2)
title=$(grep -o '<li><a [^>]*><img [^>]*>[^<]*</a>' "$work/home.html" | head -1 | sed 's/.*>\([^<]*\)<\/a>$/\1/')
[ -n "$render" ] && [ -n "$title" ] || fail "no template on the demo site's home page"
curl -fsG -o "$work/expected" "$render" --data-urlencode "l1=Tarvix网络" --data-urlencode "l2=联系QQ：10001" \
  --data-urlencode "l3=我永远支持你" --data-urlencode "l4=YES!Tarvix工作室"
# Saved under the template's title, as a .gif whatever the picture's format.
picture_name="【$title】.gif"
say "expecting \"$picture_name\" ($(stat -c %s "$work/expected") bytes) from $render"

# --- the program, as a normal user on a virtual display ------------------------------------------
in_root useradd -m -s /bin/bash "$user"
home=$root/home/$user
# What a desktop's xdg-user-dirs writes: the pictures folder is ~/Pictures.
mkdir -p "$home/.config"
echo 'XDG_PICTURES_DIR="$HOME/Pictures"' > "$home/.config/user-dirs.dirs"
chroot "$root" chown -R "$user:$user" "/home/$user"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
export DISPLAY=$display
# A chroot may not make the user namespaces the browser engine's sandbox is built on, so the
# sandbox is off here (the program itself never switches it off).
chroot --userspec="$user:$user" "$root" env -i PATH=/usr/bin:/bin HOME="/home/$user" USER="$user" \
  LANG=C.UTF-8 DISPLAY="$display" QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
  /usr/bin/plakaru > "$work/plakaru.log" 2>&1 &
program=$!
pids+=($program)

# The program's top-level windows that are mapped, as "id width height" lines (the search also
# gives the root window, which is left out).
screen=$(xdotool getdisplaygeometry | tr ' ' x)
windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program" --name '' 2> /dev/null || true); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "${WIDTH}x$HEIGHT" != "$screen" ] && echo "$id $WIDTH $HEIGHT"
  done
  return 0
}
# Presses Return in each message box until the main window (wider than 700 pixels) shows with
# no box over it. The loading window, a strip 18 pixels high, is no box.
main=""
dismiss_boxes() {
  local deadline=$((SECONDS + $1)) id width height boxes
  while [ $SECONDS -lt $deadline ]; do
    kill -0 "$program" 2> /dev/null || fail "the program ended (see $work/plakaru.log)"
    boxes=0
    while read -r id width height; do
      [ -n "$id" ] || continue
      if [ "$width" -gt 700 ]; then
        main=$id
      elif [ "$height" -ge 40 ]; then
        boxes=$((boxes + 1))
        xdotool windowfocus --sync "$id" key Return 2> /dev/null || true
      fi
    done < <(windows)
    if [ -n "$main" ] && [ $boxes -eq 0 ]; then return 0; fi
    sleep 0.5
  done
  return 1
}
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; }

dismiss_boxes 120 || fail "no main window"
say "main window $main; choosing the first template"
# Client coordinates from the main window's layout: the template box at (517, 33) 259 x 20,
# 生成 at (16, 121) 104 x 31 and 保存 at (120, 120) 56 x 32 in the text group at (496, 56).
click 640 43
sleep 1  # the list opens
xdotool key Down Return
saved=$home/Pictures/Plakaru/$picture_name
# The template's preview is read first, then 生成 makes the picture; 保存 is pressed until the
# saved file holds the generated picture (a save before that holds the preview, or nothing).
deadline=$((SECONDS + 180))
next_generate=0
while [ $SECONDS -lt $deadline ]; do
  if [ $SECONDS -ge $next_generate ]; then click 564 192; next_generate=$((SECONDS + 30)); fi
  sleep 3
  click 644 192
  dismiss_boxes 10 || true
  if [ -f "$saved" ] && cmp -s "$saved" "$work/expected"; then break; fi
done
picture_at=$(date +%s.%N)
import -display "$display" -window root "$work/screen.png" 2> /dev/null || true
cmp "$saved" "$work/expected" || fail "no saved picture with the site's bytes in ~/Pictures/Plakaru (screen in $work/screen.png)"
say "saved ~/Pictures/Plakaru/$picture_name: the site's bytes"
kill "$program" 2> /dev/null || true
wait "$program" 2> /dev/null || true

# --- purge ---------------------------------------------------------------------------------------
# What a run of the service under systemd leaves (systemd does not run here, so the script makes
# it): for DynamicUser=yes and CacheDirectory=NAME systemd makes /var/cache/private (0700), the
# cache folder private/NAME owned by the dynamic user, and the link /var/cache/NAME ->
# private/NAME; the program writes its cache in that folder (XDG_CACHE_HOME). A uid from
# systemd's range for dynamic users stands in for the one systemd picks.
grep -qx 'DynamicUser=yes' "$unit" || fail "the service file has no DynamicUser=yes"
cache_name=$(sed -n 's/^CacheDirectory=//p' "$unit")
[ -n "$cache_name" ] || fail "no CacheDirectory in the service file"
dynamic_user=61184
install -d -m 0700 "$root/var/cache/private"
install -d -m 0755 -o "$dynamic_user" -g "$dynamic_user" "$root/var/cache/private/$cache_name"
ln -s "private/$cache_name" "$root/var/cache/$cache_name"
install -m 0644 -o "$dynamic_user" -g "$dynamic_user" /dev/null "$root/var/cache/private/$cache_name/cache-file"
say "the service's cache as systemd leaves it: /var/cache/$cache_name -> $(readlink "$root/var/cache/$cache_name"), holding $(ls "$root/var/cache/private/$cache_name")"
in_root apt-get purge -y -q plakaru plakaru-demo-site >> "$work/apt.log" 2>&1 || fail "apt-get purge"
nothing_left purge "$ours" plakaru
purged purge plakaru plakaru-demo-site
say "purged; nothing of the packages is left, the service's cache included (the user's pictures stay in their home)"
awk -v s="$started" -v i="$installed" -v p="$picture_at" 'BEGIN {
  printf "install to picture: %.1f s (apt-get install %.1f s, program start to saved picture %.1f s)\n", p - s, i - s, p - i }'
