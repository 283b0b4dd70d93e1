# Shared by the window benches, sourced after they set $work to a scratch
# folder: a private X server (1920 x 1080) for the window, and a wait for a
# line the window prints.

# Starts Xvfb and points DISPLAY at it; HOME becomes a fresh folder in $work.
# The caller's EXIT trap kills "$xvfb".
start_display() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(cat "$work/display")" HOME="$work/home"
  mkdir -p "$HOME"
}

# until_line PATTERN FD: reads FD until a line matches PATTERN (a glob). A
# blocking read, with no process forked meanwhile to look: polling every few
# ms took processor time from the start being measured.
until_line() {
  local line
  while IFS= read -r line <&"$2"; do [[ $line == $1 ]] && return 0; done
  return 1
}
