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
if [[ ! -f "$build/build.ninja" ]]; then
  # -O1 keeps the stacks readable and makes the run several times faster than -O0.
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DVELTRANE_SANITIZE=ON -DVELTRANE_BENCH=OFF >/dev/null
fi
cmake --build "$build" -- -j"$(nproc)" >&2

# Mesa's software driver is kept loaded to the end: unloaded at exit, it takes
# along the globals that point at its caches, which then look like leaks from
# a module that no longer has a name (so no suppression could name it).
mesa_driver="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
if [[ -f "$mesa_driver" ]]; then export LD_PRELOAD="$mesa_driver${LD_PRELOAD:+:$LD_PRELOAD}"; fi
# Reports name functions (and suppressions match them) through LLVM's symbolizer.
symbolizer=$(command -v llvm-symbolizer || echo /usr/lib/llvm-14/bin/llvm-symbolizer)
export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:suppressions=$supp/asan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 900 "$@"
