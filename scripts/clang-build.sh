# Sourced by the sanitizer scripts: configure_clang_build DIR OPTION makes a
# clang Debug build in DIR with the CMake option OPTION (VELTRANE_SANITIZE,
# VELTRANE_TSAN) on, once; symbolizer names LLVM's symbolizer, through which
# reports name functions and suppressions match them.
# -O1 keeps the stacks readable and makes the runs several times faster than -O0.
configure_clang_build() {
  local build=$1 option=$2
  if [[ ! -f "$build/build.ninja" ]]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -D"$option"=ON -DVELTRANE_BENCH=OFF >/dev/null
  fi
}
symbolizer=$(command -v llvm-symbolizer || echo /usr/lib/llvm-14/bin/llvm-symbolizer)
