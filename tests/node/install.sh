#!/usr/bin/env bash
# Installs node-oracledb for the node client test: `npm ci` from the committed lock file
# into a folder of the build. Usage: install.sh <this folder> <install folder>
# Ends with 77 (skipped) only when npm cannot reach its registry.
set -u
src=$1
dest=$2
if ! command -v npm >/dev/null; then
  echo "npm is missing: scripts/setup installs nodejs and npm"
  exit 1
fi
mkdir -p "$dest"
cp "$src/package.json" "$src/package-lock.json" "$dest/"
if cmp -s "$src/package-lock.json" "$dest/.installed-lock.json" && [ -d "$dest/node_modules/oracledb" ]; then
  exit 0 # installed from this lock file before
fi
# the package's install step only prints notes; its prebuilt binary comes with it
if (cd "$dest" && npm ci --no-audit --no-fund --ignore-scripts); then
  cp "$src/package-lock.json" "$dest/.installed-lock.json"
  exit 0
fi
if ! (cd "$dest" && npm ping >/dev/null 2>&1); then
  echo "SKIPPED: npm cannot reach the registry, so node-oracledb cannot be installed"
  exit 77
fi
exit 1
