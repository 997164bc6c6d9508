#!/bin/sh
# Runs COMMAND with a fresh copy of PROGRAM in FOLDER, which is read-only for COMMAND and its
# children alone (with_read_only_folder.sh). The command names the copy itself
# (FOLDER/<program's file name>).
# usage: in_read_only_folder.sh FOLDER PROGRAM COMMAND [ARGS...]
set -eu
folder=$1 program=$2
shift 2
rm -rf "$folder"
mkdir -p "$folder"
cp "$program" "$folder/"
exec sh "$(dirname "$0")/with_read_only_folder.sh" "$folder" "$@"
