#!/usr/bin/env bash
# Whole-process runs of `tessel-cli wav` against fuse-emulator-utils' tape2wav
# on the same tape (a code header and a screen), like for like: tape2wav
# writes 8-bit samples only, so tessel-cli writes 8 bits too, at the same
# rate. The commands run interleaved, round after round (tessel_process_times),
# so a change in the machine's load falls on both alike; medians are printed.
#
# Usage: bench/compare_tape2wav.sh [path/to/tessel-cli] [rounds] [path/to/tessel_process_times]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${1:-${TESSEL_CLI:-$here/../build/cli/tessel-cli}}"
rounds="${2:-30}"
times="${3:-$(dirname "$cli")/../bench/tessel_process_times}"
rate=22050

for program in "$cli" "$times"; do
  if [[ ! -x "$program" ]]; then
    echo "$program not found; build tessel-cli and tessel_process_times first or pass their paths" >&2
    exit 1
  fi
done
if ! command -v tape2wav >/dev/null; then
  echo "tape2wav is missing: install fuse-emulator-utils (scripts/install-deps.sh)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/make_bench_files.py" screen-tap "$work/screen.tap"
"$cli" info "$work/screen.tap" >/dev/null

"$times" "$rounds" \
  "tessel-cli=$cli wav $work/screen.tap -o $work/cli8.wav --rate $rate --bits 8" \
  "tape2wav=tape2wav -r $rate $work/screen.tap $work/fuse.wav" | tee "$work/times.txt"
echo "tape: $(stat -c %s "$work/screen.tap") bytes (code header + screen), $rate Hz, 8 bits; $rounds interleaved rounds"
echo "written: tessel-cli $(stat -c %s "$work/cli8.wav") bytes, tape2wav $(stat -c %s "$work/fuse.wav") bytes"
awk '$1 == "tessel-cli" { a = $2 } $1 == "tape2wav" { b = $2 } END {
  printf "tape2wav / tessel-cli (median wall): %.2f (goal: at least 3)\n", b / a }' "$work/times.txt"
