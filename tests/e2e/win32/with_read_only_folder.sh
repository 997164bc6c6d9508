#!/bin/sh
# Runs COMMAND with FOLDER read-only for COMMAND and its children alone: in a mount namespace of
# their own the folder is bound over itself, that mount made private, then read-only, so nothing
# of it reaches other processes. Root needs no user namespace for that, so it works in a chroot
# or a container that refuses user namespaces; there "/" is no mount point and cannot be made
# private, so the namespace is made with the propagation left as it is.
# usage: with_read_only_folder.sh FOLDER COMMAND [ARGS...]
set -eu
folder=$1
shift
as_root="-m"
if ! unshare $as_root --propagation unchanged true 2>/dev/null; then
    as_root="-U -r -m"
    if ! unshare $as_root --propagation unchanged true 2>/dev/null; then
        echo "with_read_only_folder.sh: this system allows no private mount namespace (needs root or user namespaces)" >&2
        exit 1
    fi
fi
# shellcheck disable=SC2086 # the options are two words when a user namespace is needed
exec unshare $as_root --propagation unchanged sh -c '
    set -eu
    folder=$1
    shift
    mount --make-rprivate / 2>/dev/null || true
    mount --bind "$folder" "$folder"
    mount --make-private "$folder"
    mount -o remount,bind,ro "$folder"
    exec "$@"' sh "$folder" "$@"
