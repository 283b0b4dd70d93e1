#!/usr/bin/env bash
# Times the start of the Tessel window under Xvfb: from the process start to the
# moment its window is mapped with the picture zoomed (the program reports the
# zoom on standard output when TESSEL_DEBUG_GEOMETRY is set). Prints every run
# and the median, in milliseconds. The wait for the line blocks on the pipe
# instead of polling, so the measurement does not slow the start it measures.
#   bench/startup_bench.sh [path/to/tessel] [runs]
set -euo pipefail
program=${1:-build/app/tessel}
runs=${2:-9}
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

head -c 6912 /dev/urandom > "$work/pic.scr"
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/bench_display.sh"
start_display
export TESSEL_DEBUG_GEOMETRY=1

times=()
for run in $(seq "$runs"); do
  start=$(date +%s%N)
  exec {out}< <(exec "$program" "$work/pic.scr" 2>/dev/null)
  pid=$!
  until_line 'zoom=*' "$out" || true
  # The window is mapped by the time its picture is laid out as a rule;
  # where it is not yet, it is looked for at a calm pace.
  until xdotool search --onlyvisible --name Tessel >/dev/null 2>&1; do sleep 0.02; done
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec {out}<&-
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $run: $ms ms"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print "median: " a[int((NR+1)/2)] " ms"}'
