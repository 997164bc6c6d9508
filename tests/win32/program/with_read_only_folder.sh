#!/bin/sh
# Runs COMMAND with FOLDER read-only for COMMAND and its children alone: a private mount
# namespace binds the folder over itself read-only (this needs root or user namespaces).
# usage: with_read_only_folder.sh FOLDER COMMAND [ARGS...]
set -eu
folder=$1
shift
if ! unshare -m true 2>/dev/null && ! unshare -U -r -m true 2>/dev/null; then
    echo "with_read_only_folder.sh: this system allows no private mount namespace (needs root or user namespaces)" >&2
    exit 1
fi
as_root=-m
unshare -m true 2>/dev/null || as_root="-U -r -m"
# shellcheck disable=SC2086 # the options are two words when a user namespace is needed
exec unshare $as_root sh -c '
    set -eu
    folder=$1
    shift
    mount --make-rprivate /
    mount --bind "$folder" "$folder"
    mount -o remount,bind,ro "$folder"
    exec "$@"' sh "$folder" "$@"
