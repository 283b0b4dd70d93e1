#!/usr/bin/env bash
# What the update check at the first activation costs the window, under Xvfb,
# with an update server that answers after 2 s (the fault server's /delay
# route) and, for comparison, with none (a port where nothing listens). Each
# run starts the program on a screen, activates its window once it shows the
# picture (which starts the check), then presses Ctrl+3 at once, while the
# check is still waiting for the server. Per run and as medians, in ms:
#   shown     process start to the window mapped with the picture laid out
#   key       Ctrl+3 pressed to the window laid out at 300 % (the GUI thread
#             answers while the check waits)
#   checked   activation to the check's last log line ("Not updating" or the
#             failed GET): the server's answer arrived and was read
#   idle key  Ctrl+4 pressed after the check to the window laid out at 400 %:
#             the same answer without a check under way
#   bench/update_check_bench.sh [path/to/tessel] [runs]
# Needs a build with TESSEL_UPDATE_TESTING=ON, which takes its server from the
# environment.
set -euo pipefail
program=$(realpath "${1:-build/app/tessel}")
runs=${2:-5}
tools=$(cd "$(dirname "$0")/../tests/tools" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-update-bench.XXXXXX")
xvfb="" server="" tessel=""
cleanup() {
  [ -z "$tessel" ] || { kill "$tessel" 2>/dev/null || true; wait "$tessel" 2>/dev/null || true; }
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  # The fault server ends when its standard input closes.
  exec 8>&- 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

now() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

mkfifo "$work/server-in"
python3 "$tools/fault-server.py" "$work/server" <"$work/server-in" >"$work/server-ready" &
server=$!
exec 8>"$work/server-in"
for _ in $(seq 600); do [ -s "$work/server-ready" ] && break; sleep 0.05; done
read -r ready <"$work/server-ready"
port=$(sed -n 's/.*\bport=\([0-9]*\).*/\1/p' <<<"$ready")
ca_file=$(sed -n 's/.*ca_file=\([^ ]*\).*/\1/p' <<<"$ready")
[ -n "$port" ] || { echo "update_check_bench: the fault server did not start" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb TESSEL_DEBUG_GEOMETRY=1
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
export TESSEL_DEVELOPER_FOLDER="$work/developer" TESSEL_UPDATE_CA_FILE="$ca_file" no_proxy=127.0.0.1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TESSEL_DEVELOPER_FOLDER"
chmod 700 "$XDG_RUNTIME_DIR"
head -c 6912 /dev/urandom >"$work/pic.scr"
log="$XDG_RUNTIME_DIR/AutoUpdate/AutoUpdate.LOG"

# One run: prints "shown key checked idle".
run() {
  : >"$work/out"
  rm -f "$log"
  local start shown activated pressed answered checked idle window
  start=$(now)
  "$program" "$work/pic.scr" >"$work/out" 2>/dev/null &
  tessel=$!
  until grep -q '^zoom=' "$work/out" && window=$(xdotool search --onlyvisible --name 'Screen Tool' 2>/dev/null); do
    sleep 0.002
  done
  shown=$(now)
  window=$(head -n 1 <<<"$window")
  xdotool windowfocus --sync "$window"
  activated=$(now)
  xdotool key ctrl+3
  pressed=$(now)
  until grep -q '^zoom=300' "$work/out"; do sleep 0.002; done
  answered=$(now)
  until grep -qE 'Not updating|when downloading' "$log" 2>/dev/null; do sleep 0.005; done
  checked=$(now)
  xdotool key ctrl+4
  idle=$(now)
  until grep -q '^zoom=400' "$work/out"; do sleep 0.002; done
  idle=$(($(now) - idle))
  kill "$tessel"
  wait "$tessel" 2>/dev/null || true
  tessel=""
  echo "$((shown - start)) $((answered - pressed)) $((checked - activated)) $idle"
}

for server_kind in "answers after 2 s" "refuses at once"; do
  if [ "$server_kind" = "refuses at once" ]; then
    export TESSEL_UPDATE_SERVER="https://127.0.0.1:1/"
  else
    export TESSEL_UPDATE_SERVER="https://127.0.0.1:$port/delay/2000/"
  fi
  echo "update server $server_kind:"
  : >"$work/figures"
  for i in $(seq "$runs"); do
    figures=$(run)
    echo "$figures" >>"$work/figures"
    read -r shown key checked idle <<<"$figures"
    echo "  run $i: shown $shown ms, key $key ms, checked $checked ms, idle key $idle ms"
  done
  echo "  median: shown $(cut -d' ' -f1 "$work/figures" | median) ms," \
    "key $(cut -d' ' -f2 "$work/figures" | median) ms," \
    "checked $(cut -d' ' -f3 "$work/figures" | median) ms," \
    "idle key $(cut -d' ' -f4 "$work/figures" | median) ms"
done
