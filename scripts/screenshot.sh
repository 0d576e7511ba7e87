#!/usr/bin/env bash
# screenshot.sh [OUT.png]: the picture of the main window in the user's guide.
# Builds the program, starts it in a virtual X server with a private home,
# turns the scene a little, picks a sphere, rests the mouse on the New button
# and saves the main window (docs/main-window.png by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/main-window.png}")
# The picture is taken with ImageMagick's import.
VELTRANE_SETUP_EXTRA=imagemagick "$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" Release -DVELTRANE_TESTS=OFF -DVELTRANE_BENCH=OFF
export program="$root/build/release/app/veltrane"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1

# Inside the X server. Points are in pixels of the 760 x 560 main window at
# the top left of the screen; the second sphere of the turned scene lies at
# 288, 275 and the New button at 25, 34.
shoot() {
  "$program" -qwindowgeometry 760x560+0+0 &
  local pid=$!
  local window
  window=$(xdotool search --sync --onlyvisible --pid "$pid" --name '^Veltrane')
  sleep 1.5
  # Both buttons held: a drag down and to the right turns the scene.
  xdotool mousemove 240 300 mousedown 1 mousedown 3
  for i in $(seq 1 15); do xdotool mousemove $((240 + i * 2)) $((300 + i * 3)); done
  xdotool mouseup 3 mouseup 1
  sleep 0.5
  xdotool mousemove 288 275 click 1
  xdotool key Num_Lock
  sleep 0.5
  # The prompt shows at once; the picture is taken before the tooltip comes.
  xdotool mousemove 25 34
  sleep 0.3
  import -window "$window" "$1"
  xdotool key Num_Lock
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
# xvfb-run is a POSIX shell script that drops exported functions: the
# function travels as text.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$(declare -f shoot); shoot \"\$0\"" "$out"
echo "$out"
