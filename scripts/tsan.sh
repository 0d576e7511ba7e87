#!/usr/bin/env bash
# tsan.sh [ctest options...]: builds the renderer's headless tests with
# ThreadSanitizer (clang, build/tsan) and runs them: the render threads,
# their hand-over of requests and frames, and their ending with a frame in
# flight. Any report fails the test. Suppressions (tools/sanitizers/tsan.supp)
# hold findings inside Mesa only, each with its reason.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/tsan"
supp="$root/tools/sanitizers"
source "$root/scripts/clang-build.sh"
configure_clang_build "$build" VELTRANE_TSAN
tests=(render_service_test render_default_scene_test render_paint_loop_test)
cmake --build "$build" --target "${tests[@]}" -- -j"$(nproc)" >&2
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:external_symbolizer_path=$symbolizer:suppressions=$supp/tsan.supp"
cd "$build"
ctest --output-on-failure --timeout 1800 -R "^($(IFS='|'; echo "${tests[*]}"))\$" "$@"
