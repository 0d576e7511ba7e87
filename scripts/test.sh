#!/usr/bin/env bash
# Sets up, builds and runs every test; the GUI tests run in a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/debug"
"$root/scripts/build.sh" "$build" Debug
cd "$build"
# One X server for the whole run; every GUI test gets its own window on it.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
