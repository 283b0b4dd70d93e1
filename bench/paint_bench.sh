#!/usr/bin/env bash
# Runs the paint benchmarks on a real xcb window under a private Xvfb large
# enough for the picture at zoom 5, with a temporary HOME.
#   bench/paint_bench.sh path/to/tessel_paint_bench [benchmark options...]
set -euo pipefail
program=$1
shift
work=$(mktemp -d)
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
"$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_min_time=0.3 "$@"
