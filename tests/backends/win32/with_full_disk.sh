#!/bin/sh
# Runs COMMAND with a full disk at FOLDER, for COMMAND and its children alone: in a mount
# namespace of their own a tmpfs of 64 KiB is mounted there, and PLAKARU_FULL_FOLDER names it as
# Wine's Z: drive shows it. Wine's server, which opens the files, must see the mount: COMMAND
# runs with a Wine prefix of its own (PREFIX), whose server starts inside the namespace.
# usage: with_full_disk.sh FOLDER PREFIX COMMAND [ARGS...]
set -eu
folder=$1 prefix=$2
shift 2
mkdir -p "$folder"
as_root="-m"
if ! unshare $as_root --propagation unchanged true 2>/dev/null; then
    as_root="-U -r -m"
    if ! unshare $as_root --propagation unchanged true 2>/dev/null; then
        echo "with_full_disk.sh: this system allows no private mount namespace (needs root or user namespaces)" >&2
        exit 1
    fi
fi
# shellcheck disable=SC2086 # the options are two words when a user namespace is needed
exec unshare $as_root --propagation unchanged sh -c '
    set -eu
    folder=$1 prefix=$2
    shift 2
    mount --make-rprivate / 2>/dev/null || true
    mount -t tmpfs -o size=64k,mode=0777 plakaru-full "$folder"
    export PLAKARU_FULL_FOLDER="Z:$(printf %s "$folder" | tr / "\\\\")"
    status=0
    "$@" || status=$?
    WINEPREFIX="$prefix" "${PLAKARU_WINE_SERVER:-/usr/lib/wine/wineserver64}" -k 2>/dev/null || true
    exit $status' sh "$folder" "$prefix" "$@"
