#!/usr/bin/env bash
# weston-test.sh [--seat] PROGRAM [ARGS...]: runs one GUI test program as a
# Wayland client of a compositor of its own (Weston, software rendering), on a
# socket in a private runtime folder, so tests running side by side share no
# seat, focus or windows. The compositor runs with its debugging protocols
# on, so a test can take a screenshot of what it shows.
#
# Without --seat the compositor is headless and has no pointer or keyboard.
# With --seat it runs as a window filling an X server of its own, which gives
# it a seat: a test moves the pointer and clicks with xdotool on the display
# named in VELTRANE_SEAT_DISPLAY, and a point of that screen is the same
# point of the compositor's output. The compositor follows the pointer by
# its moves from where it came into its window, so the pointer is taken out
# of the window (the X screen is larger) and brought in again at the output's
# bottom-right corner, where its picture is out of the way of the tests'
# screenshots.
set -uo pipefail
seat=0
if [[ "${1:-}" == "--seat" ]]; then
  seat=1
  shift
fi
runtime=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-wayland-XXXXXX")
chmod 700 "$runtime"
socket="veltrane-$$"
xserver=
cleanup() {
  [[ -n "${compositor:-}" ]] && kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null
  [[ -n "$xserver" ]] && kill "$xserver" 2>/dev/null && wait "$xserver" 2>/dev/null
  rm -rf "$runtime"
}
if [[ $seat -eq 1 ]]; then
  mkfifo "$runtime/displayfd"
  Xvfb -displayfd 3 -screen 0 1344x1088x24 -nolisten tcp -noreset 3>"$runtime/displayfd" >/dev/null 2>&1 &
  xserver=$!
  read -r -t 20 display <"$runtime/displayfd"
  if [[ -z "${display:-}" ]]; then
    echo "weston-test: the X server did not start" >&2
    cleanup
    exit 1
  fi
  export VELTRANE_SEAT_DISPLAY=":$display"
  backend=(--backend=x11-backend.so)
  backend_env=(DISPLAY=":$display")
else
  backend=(--backend=headless-backend.so)
  backend_env=()
fi
env "${backend_env[@]}" XDG_RUNTIME_DIR="$runtime" weston "${backend[@]}" --use-pixman --debug --idle-time=0 \
  --width=1280 --height=1024 --socket="$socket" --no-config >"$runtime/weston.log" 2>&1 &
compositor=$!
for _ in $(seq 200); do
  [[ -S "$runtime/$socket" ]] && break
  kill -0 "$compositor" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -S "$runtime/$socket" ]]; then
  echo "weston-test: the compositor did not start" >&2
  cat "$runtime/weston.log" >&2
  cleanup
  exit 1
fi
if [[ $seat -eq 1 ]] && ! DISPLAY="$VELTRANE_SEAT_DISPLAY" xdotool mousemove 1320 1064 mousemove 1279 1023; then
  echo "weston-test: the pointer could not be moved" >&2
  cleanup
  exit 1
fi
# An absolute socket path, so the test may move its own runtime folder.
export WAYLAND_DISPLAY="$runtime/$socket"
export QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
status=$?
cleanup
exit $status
