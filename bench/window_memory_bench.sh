#!/usr/bin/env bash
# The window's peak memory (VmHWM) once it shows a large file: a ZIP of
# 10,000 screens (about 50 MB; its picker up) and a 97 MB tape of 14,000
# screens (its picker up), beside the window showing one screen file.
# Goals: the ZIP at most 60 MB + 1.1 times the screens' bytes the window holds
# (the one shown), the tape at most its size + 60 MB.
#   bench/window_memory_bench.sh path/to/tessel
set -euo pipefail
tessel=$1
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

python3 "$here/make_bench_files.py" screens-zip "$work/s10k.zip" 10000
python3 "$here/make_bench_files.py" screens-tap "$work/s14k.tap" 14000
head -c 6912 /dev/urandom > "$work/pic.scr"
source "$here/bench_display.sh"
start_display
export TESSEL_DEBUG_FIRST_FRAME=1

# Peak KB of the window once its first picture (or the picker's) is painted
# and the load has settled.
peak() {
  local out pid
  exec {out}< <(exec "$tessel" "$1" 2>/dev/null)
  pid=$!
  until_line first-frame "$out" || true
  sleep 0.5
  awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec {out}<&-
}
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
base=$(peak "$work/pic.scr")
zip=$(peak "$work/s10k.zip")
tape=$(peak "$work/s14k.tap")
tape_mb=$(awk -v b="$(stat -c %s "$work/s14k.tap")" 'BEGIN { printf "%.1f", b / 1048576 }')
echo "window peak: one screen file $(mb "$base") MB"
echo "window peak: ZIP of 10,000 screens $(mb "$zip") MB (goal: at most 60 MB + 1.1 x 6912 bytes)"
echo "window peak: $tape_mb MB tape $(mb "$tape") MB, $(awk -v p="$(mb "$tape")" -v t="$tape_mb" 'BEGIN { printf "%.1f", p - t }') MB over its size (goal: at most 60 MB)"
