#!/usr/bin/env bash
# Runs the node-oracledb client against the server library in a data folder of its own.
# Usage: run.sh <server library> <this folder> <install folder>
set -u
lib=$1
src=$2
dest=$3
if [ ! -d "$dest/node_modules/oracledb" ]; then
  echo "SKIPPED: node-oracledb is not installed (npm could not reach the registry)"
  exit 77
fi
# Thick mode loads libclntsh.so from the folder it is given
mkdir -p "$dest/lib"
ln -sf "$lib" "$dest/lib/libclntsh.so"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
ZELVAR_SERVER_DATA=$data NODE_PATH="$dest/node_modules" node "$src/oracledbClient.js" "$dest/lib"
