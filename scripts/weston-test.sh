#!/usr/bin/env bash
# weston-test.sh PROGRAM [ARGS...]: runs one GUI test program as a Wayland
# client of a compositor of its own (Weston's headless backend, software
# rendering), on a socket in a private runtime folder, so tests running side
# by side share no seat, focus or windows. The compositor runs with its
# debugging protocols on, so a test can take a screenshot of what it shows.
set -uo pipefail
runtime=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-wayland-XXXXXX")
chmod 700 "$runtime"
socket="veltrane-$$"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --use-pixman --debug --idle-time=0 \
  --width=1280 --height=1024 --socket="$socket" --no-config >"$runtime/weston.log" 2>&1 &
server=$!
for _ in $(seq 200); do
  [[ -S "$runtime/$socket" ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -S "$runtime/$socket" ]]; then
  echo "weston-test: the compositor did not start" >&2
  cat "$runtime/weston.log" >&2
  kill "$server" 2>/dev/null
  rm -rf "$runtime"
  exit 1
fi
# An absolute socket path, so the test may move its own runtime folder.
export WAYLAND_DISPLAY="$runtime/$socket"
export QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$runtime"
exit $status
