#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb, 1280 x 1024 x 24 unless
# TESSEL_XVFB_SCREEN says otherwise) and stops the server afterwards.
#   with-xvfb.sh <command> [args...]
# Xvfb picks a free display itself (-displayfd), so parallel runs never collide;
# the command sees DISPLAY and XAUTHORITY. No window manager runs unless
# TESSEL_XVFB_WM names one (openbox), which is then started and waited for.
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: with-xvfb.sh <command> [args...]" >&2
  exit 2
fi
command -v Xvfb >/dev/null 2>&1 || { echo "with-xvfb: Xvfb is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-xvfb.XXXXXX")
xvfb_pid=""
wm_pid=""
stop_server() {
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_server EXIT

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 "${TESSEL_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
  3>"$work/displayfd" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=""
read -r -t 20 display <"$work/displayfd" || true
if [ -z "$display" ]; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

if [ -n "${TESSEL_XVFB_WM:-}" ]; then
  command -v "$TESSEL_XVFB_WM" >/dev/null 2>&1 || { echo "with-xvfb: $TESSEL_XVFB_WM is not installed" >&2; exit 1; }
  # A private config folder: no user's settings, no autostart.
  XDG_CONFIG_HOME="$work/wm-config" "$TESSEL_XVFB_WM" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  # The window manager is up once it names itself on the root window.
  for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then break; fi
    sleep 0.1
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "with-xvfb: $TESSEL_XVFB_WM did not start:" >&2
    cat "$work/wm.log" >&2
    exit 1
  fi
fi

set +e
"$@"
status=$?
set -e
exit "$status"
