#!/usr/bin/env bash
# Sets up, builds and starts Veltrane. Arguments go to the program: ./scripts/run.sh scene.vlt
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" Release -DVELTRANE_TESTS=OFF -DVELTRANE_BENCH=OFF
exec "$root/build/release/app/veltrane" "$@"
