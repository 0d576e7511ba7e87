#!/usr/bin/env bash
# sanitize.sh [ctest options...]: builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, build/asan) and runs the whole test
# suite there, the GUI tests on X servers of their own as in the normal run.
# Any report ends the program that made it, so the test fails
# (scripts/sanitizer-env.sh). The soak test (label "soak") runs its longer
# bounded time here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/asan"
source "$root/scripts/clang-build.sh"
configure_clang_build "$build" VELTRANE_SANITIZE
cmake --build "$build" -- -j"$(nproc)" >&2

source "$root/scripts/sanitizer-env.sh"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 900 "$@"
