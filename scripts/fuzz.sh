#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets (clang, with ASan and UBSan)
# in build/fuzz and runs each for a bounded time (default 60 s, or
# VELTRANE_FUZZ_SECONDS) from its seed corpus, with its dictionary, a 2 GB
# memory limit and a 64 MB limit on any one allocation. A crash, a leak, a
# hang (an input taking over 10 s), an oversized allocation or a broken check
# fails the run; the input is kept under build/fuzz/run/artifacts/. Once the
# fault is fixed, copy it into fuzz/regressions/<target>/: the test
# quality_fuzz_regression_test replays every file there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${VELTRANE_FUZZ_SECONDS:-60}}
build="$root/build/fuzz"
targets=(scene_file scene_json)

if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DVELTRANE_FUZZ=ON -DVELTRANE_TESTS=OFF -DVELTRANE_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_seeds "${targets[@]/#/fuzz_}" -- -j"$(nproc)" >&2

run="$build/run"
rm -rf "$run/seeds" "$run/artifacts" "$run/logs"
mkdir -p "$run/logs"
"$build/fuzz/fuzz_seeds" "$run/seeds"
# The checks write their scratch files here; memory is faster than a disk.
scratch=$(mktemp -d "$([[ -w /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/veltrane-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$run/corpus/$t" "$run/artifacts/$t"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=64 -timeout=10 \
    -dict="$root/fuzz/$t.dict" -artifact_prefix="$run/artifacts/$t/" -print_final_stats=1 \
    "$run/corpus/$t" "$run/seeds/$t" >"$run/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/logs/$t.log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run/logs/$t.log")
  corpus=$(find "$run/corpus/$t" -type f | wc -l)
  if [[ $status -eq 0 ]]; then
    echo "fuzz_$t: ${runs:-?} runs in ${seconds} s (${speed:-?}/s), corpus of $corpus inputs: no fault"
  else
    failed=1
    echo "fuzz_$t: FAILED (exit $status) after ${runs:-?} runs; the end of its log:" >&2
    tail -n 60 "$run/logs/$t.log" >&2
    echo "fuzz_$t: the input that failed:" >&2
    find "$run/artifacts/$t" -type f >&2
  fi
done
exit $failed
