#!/usr/bin/env bash
# Builds the benchmarks (Release, in build/release) and prints one table: each
# row measures this program and a reference side by side in the same run,
# with medians over repeated runs, their ratio, the goal and whether it is met.
#
#   ./scripts/bench.sh           full sizes; exits 3 when a goal is not met
#   ./scripts/bench.sh --quick   small sizes, few repeats: reports, and fails
#                                only when a benchmark program itself fails
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=()
case "${1:-}" in
  "") ;;
  --quick) quick=(--quick) ;;
  *) echo "usage: scripts/bench.sh [--quick]" >&2; exit 2 ;;
esac

"$root/scripts/setup.sh"
build="$root/build/release"
# A release tree configured by run.sh leaves the benchmarks out: turn them on.
if [[ -f "$build/CMakeCache.txt" ]] && grep -q '^VELTRANE_BENCH:BOOL=OFF' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DVELTRANE_BENCH=ON >/dev/null
fi
"$root/scripts/build.sh" "$build" Release -DVELTRANE_TESTS=OFF -DVELTRANE_BENCH=ON
bin="$build/bench"

# A private home: the program writes its settings and desktop files there.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p -m 700 "$home/config" "$home/data" "$home/cache" "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
xvfb=("$root/scripts/xvfb-test.sh")   # an X server of its own for each GUI benchmark

rows="$home/rows"
: >"$rows"
failed=0
# run NAME COMMAND...: runs one benchmark program and keeps its rows.
run() {
  local name=$1; shift
  echo "bench: $name" >&2
  if ! "$@" >"$home/out" 2>"$home/err"; then
    echo "bench: $name FAILED" >&2
    cat "$home/err" >&2
    printf 'row\t%s\tFAILED\t-\t-\t-\t-\n' "$name" >>"$rows"
    failed=1
  fi
  grep '^row' "$home/out" >>"$rows" || true
}
run "paint, GPU-like" "$bin/paint_bench" --gpu-like "${quick[@]}"
run "paint, llvmpipe" "$bin/paint_bench" --llvmpipe "${quick[@]}"
run "frame, llvmpipe" "$bin/frame_bench" "${quick[@]}"
run "render service" "$bin/service_bench" "${quick[@]}"
run "open, save, memory" "$bin/file_bench" "${quick[@]}"
run "recovery copy" "$bin/recovery_bench" "${quick[@]}"
run "export" "$bin/export_bench" "${quick[@]}"
run "thumbnail" "$bin/thumbnail_bench" "${quick[@]}"
run "pick" "${xvfb[@]}" "$bin/pick_bench" "${quick[@]}"
run "stall" "${xvfb[@]}" "$bin/stall_bench" "${quick[@]}"
run "view memory" "${xvfb[@]}" "$bin/viewmemory_bench" "${quick[@]}"
run "frame show" "${xvfb[@]}" "$bin/frameshow_bench" "${quick[@]}"
run "start" "${xvfb[@]}" "$bin/start_bench" "${quick[@]}"

# The table: columns as wide as their widest cell.
awk -F'\t' '
  BEGIN { n = 0; split("benchmark|this program|reference|ratio|goal|met", head, "|") }
  { n++; for (i = 2; i <= 7; i++) { cell[n, i - 1] = $i } }
  END {
    for (c = 1; c <= 6; c++) { w[c] = length(head[c]); for (r = 1; r <= n; r++) if (length(cell[r, c]) > w[c]) w[c] = length(cell[r, c]) }
    dashes = "--------------------------------------------------------------------------------"
    line = ""; rule = ""
    for (c = 1; c <= 5; c++) { line = line sprintf("%-" w[c] "s  ", head[c]); rule = rule substr(dashes, 1, w[c]) "  " }
    print line head[6]; print rule substr(dashes, 1, w[6])
    for (r = 1; r <= n; r++) { line = ""; for (c = 1; c <= 5; c++) line = line sprintf("%-" w[c] "s  ", cell[r, c]); print line cell[r, 6] }
  }' "$rows"

if [[ $failed -ne 0 ]]; then
  echo "bench: a benchmark program failed" >&2
  exit 1
fi
if [[ ${#quick[@]} -eq 0 ]] && cut -f7 "$rows" | grep -qx NO; then
  echo "bench: some goals are not met" >&2
  exit 3
fi
