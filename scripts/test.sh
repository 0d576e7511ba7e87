#!/usr/bin/env bash
# Sets up, builds and runs every test; the GUI tests run in a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/debug"
"$root/scripts/build.sh" "$build" Debug
cd "$build"
# Every GUI test starts an X server of its own (scripts/xvfb-test.sh).
ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
# The Debian package: built, validated (desktop-file-validate, appstreamcli,
# lintian), then installed with apt-get, tried, removed and checked gone.
"$root/scripts/package-check.sh" "$("$root/scripts/package.sh")"
# Quality gates: the whole suite again under ASan and UBSan, the renderer's
# tests under TSan, the fuzzed
# readers for a bounded time each, then static analysis of the program's code.
"$root/scripts/sanitize.sh"
# The render threads under ThreadSanitizer.
"$root/scripts/tsan.sh"
"$root/scripts/fuzz.sh"
"$root/scripts/analyze.sh"
"$root/scripts/bench.sh" --quick   # the benchmark table, small: fails only if a benchmark program fails
