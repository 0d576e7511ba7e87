#!/usr/bin/env bash
# soak.sh [SECONDS [SEED]]: random use of the whole program (the soak test,
# tests/app/soak) for SECONDS (1800 unless given), under AddressSanitizer and
# UndefinedBehaviorSanitizer (the build of scripts/sanitize.sh, build/asan),
# on an X server of its own. A SEED runs the choices of an earlier run again
# (each run prints its seed first). The output is also kept in
# build/asan/soak-<date>.log; the status is the test's.
# VELTRANE_SOAK_BUILD=debug runs it in build/debug instead, without sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-1800}
if [[ -n "${2:-}" ]]; then export VELTRANE_SOAK_SEED=$2; fi
export VELTRANE_SOAK_SECONDS=$seconds
if [[ "${VELTRANE_SOAK_BUILD:-asan}" == debug ]]; then
  build="$root/build/debug"
  "$root/scripts/build.sh" "$build" Debug
else
  build="$root/build/asan"
  source "$root/scripts/clang-build.sh"
  configure_clang_build "$build" VELTRANE_SANITIZE
  cmake --build "$build" --target app_soak_test veltrane-scene >&2
  source "$root/scripts/sanitizer-env.sh"
fi
log="$build/soak-$(date +%Y%m%d-%H%M%S).log"
echo "soak: $seconds s, output in $log" >&2
# As ctest runs it: a session of its own, Mesa's software renderer.
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
set +e
setsid --wait "$root/scripts/xvfb-test.sh" "$build/tests/app/app_soak_test" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
exit "$status"
