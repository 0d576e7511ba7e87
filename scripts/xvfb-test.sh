#!/usr/bin/env bash
# xvfb-test.sh [--wm] PROGRAM [ARGS...]: runs one GUI test program on an X
# server of its own, so tests running side by side share no keyboard, focus
# or windows. The server picks a free display itself (-displayfd).
#
# With --wm a real window manager (openbox) runs on the server too, so the
# windows get frames and title bars and the manager has its say in where
# they go; the test finds its name in VELTRANE_WINDOW_MANAGER.
set -uo pipefail
wm=0
if [[ "${1:-}" == "--wm" ]]; then
  wm=1
  shift
fi
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
server=$!
read -r -t 20 display <"$fifo"
rm -f "$fifo"
if [[ -z "${display:-}" ]]; then
  echo "xvfb-test: the X server did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
export DISPLAY=":$display"
manager=
if [[ $wm -eq 1 ]]; then
  config=$(mktemp -d)
  XDG_CONFIG_HOME="$config" openbox --sm-disable >/dev/null 2>&1 &
  manager=$!
  # Running once it has set its check window on the root window.
  for _ in $(seq 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$manager" 2>/dev/null || break
    sleep 0.05
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "xvfb-test: the window manager did not start" >&2
    kill "$manager" "$server" 2>/dev/null
    rm -rf "$config"
    exit 1
  fi
  export VELTRANE_WINDOW_MANAGER=openbox
fi
"$@"
status=$?
if [[ -n "$manager" ]]; then
  kill "$manager" 2>/dev/null
  wait "$manager" 2>/dev/null
  rm -rf "$config"
fi
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
