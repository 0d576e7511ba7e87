# Sourced by the scripts that run the sanitizer build (sanitize.sh, soak.sh):
# the options under which any report ends the program that made it, so the
# test fails. Needs $root and $symbolizer (clang-build.sh). Suppressions
# (tools/sanitizers/) hold findings inside Mesa or Qt only.
supp="$root/tools/sanitizers"
# Mesa's software driver is kept loaded to the end: unloaded at exit, it takes
# along the globals that point at its caches, which then look like leaks from
# a module that no longer has a name (so no suppression could name it).
mesa_driver="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
if [[ -f "$mesa_driver" ]]; then export LD_PRELOAD="$mesa_driver${LD_PRELOAD:+:$LD_PRELOAD}"; fi
export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:suppressions=$supp/asan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
