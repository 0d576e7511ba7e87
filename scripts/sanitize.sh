#!/usr/bin/env bash
# sanitize.sh [ctest options...]: builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, build/asan) and runs the whole test
# suite there, the GUI tests on X servers of their own as in the normal run.
# Any report ends the program that made it, so the test fails. Suppressions
# (tools/sanitizers/) hold findings inside Mesa or Qt only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/asan"
supp="$root/tools/sanitizers"
source "$root/scripts/clang-build.sh"
configure_clang_build "$build" VELTRANE_SANITIZE
cmake --build "$build" -- -j"$(nproc)" >&2

# Mesa's software driver is kept loaded to the end: unloaded at exit, it takes
# along the globals that point at its caches, which then look like leaks from
# a module that no longer has a name (so no suppression could name it).
mesa_driver="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
if [[ -f "$mesa_driver" ]]; then export LD_PRELOAD="$mesa_driver${LD_PRELOAD:+:$LD_PRELOAD}"; fi
export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:suppressions=$supp/asan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 900 "$@"
