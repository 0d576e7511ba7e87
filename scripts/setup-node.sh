#!/usr/bin/env bash
# Installs the npm packages of tests/tools/gltfcheck (the Khronos glTF
# validator) exactly as its package-lock.json pins them, into a cache folder
# outside the source tree, and prints nothing when they are there already.
# The folder is $VELTRANE_NODE_CACHE, else ~/.cache/veltrane/node (under
# $XDG_CACHE_HOME when set); the build finds it the same way.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source_dir="$root/tests/tools/gltfcheck"
cache="${VELTRANE_NODE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrane/node}"
stamp="$cache/.installed-lock"
if [[ -f "$stamp" && -d "$cache/node_modules" ]] && cmp -s "$stamp" "$source_dir/package-lock.json"; then
  exit 0
fi
echo "Installing the npm packages of $source_dir into $cache" >&2
mkdir -p "$cache"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$cache/"
# npm ci: exactly the locked versions, checked against their hashes.
(cd "$cache" && npm ci --no-audit --no-fund --loglevel=error >&2)
cp "$source_dir/package-lock.json" "$stamp"
