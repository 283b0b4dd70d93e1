#!/usr/bin/env bash
# The window's first frame as a user sees it: from the start of the process
# to the first paint of the picture, against a minimal Qt program showing the
# same picture (1024 x 768: the screen at zoom 4) under the same X server, in
# turn, run by run. Both say "first-frame" on standard output at the paint
# (Tessel under TESSEL_DEBUG_FIRST_FRAME); the line is waited for with a
# blocking read, so no poller takes processor time from the start measured.
# Prints each pair, then the medians and the median of the pairs' ratios.
# Goal: at most 1.3 times the minimal program.
# Then the same for an archive: from the start to the picker's first preview
# painted, for a ZIP of 10,000 screens against one of 2 (goals: at most 0.4 s,
# and at most 1.3 times the small one).
#   bench/first_frame_bench.sh path/to/tessel path/to/first_frame_hello path/to/tessel-cli [runs]
set -euo pipefail
tessel=$1 hello=$2 cli=$3 runs=${4:-11}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

head -c 6912 /dev/urandom > "$work/pic.scr"
"$cli" render "$work/pic.scr" --zoom 4 -o "$work/pic.png"
source "$here/bench_display.sh"
start_display
export TESSEL_DEBUG_FIRST_FRAME=1

# Milliseconds from the start to the "first-frame" line of: PROGRAM ARGS...
first_frame() {
  local start end out pid
  start=$(date +%s%N)
  exec {out}< <(exec "$@" 2>/dev/null)
  pid=$!
  until_line first-frame "$out" || true
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec {out}<&-
  echo $(((end - start) / 1000))
}

first_frame "$tessel" "$work/pic.scr" >/dev/null  # warm-up: libraries and fonts in the cache
first_frame "$hello" "$work/pic.png" >/dev/null
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# paired LABEL_A LABEL_B: the commands in the arrays A and B, in turn, $runs
# times; leaves the times in a and b (µs) and their ratios in r.
paired() {
  local run ta tb
  a=() b=() r=()
  for run in $(seq "$runs"); do
    ta=$(first_frame "${A[@]}")
    tb=$(first_frame "${B[@]}")
    a+=("$ta") b+=("$tb") r+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.3f", a / b }')")
    echo "run $run: $1 $((ta / 1000)) ms, $2 $((tb / 1000)) ms"
  done
}

A=("$tessel" "$work/pic.scr") B=("$hello" "$work/pic.png")
paired tessel "Qt hello"
echo "first frame, median: tessel $(( $(median "${a[@]}") / 1000 )) ms, Qt hello $(( $(median "${b[@]}") / 1000 )) ms," \
  "ratio $(median "${r[@]}") (goal: at most 1.3)"

python3 "$here/make_bench_files.py" screens-zip "$work/s10k.zip" 10000
python3 "$here/make_bench_files.py" screens-zip "$work/s2.zip" 2
A=("$tessel" "$work/s10k.zip") B=("$tessel" "$work/s2.zip")
paired "ZIP of 10,000 screens" "of 2 screens"
echo "picker shown, median: 10,000 screens $(( $(median "${a[@]}") / 1000 )) ms (goal: at most 400 ms)," \
  "2 screens $(( $(median "${b[@]}") / 1000 )) ms, ratio $(median "${r[@]}") (goal: at most 1.3)"
