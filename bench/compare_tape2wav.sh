#!/usr/bin/env bash
# Times whole-process runs of `tessel-cli wav` against fuse-emulator-utils' tape2wav
# on the same tape (a code header and a screen), and prints the medians and their ratio.
#
# Usage: bench/compare_tape2wav.sh [path/to/tessel-cli] [runs]
# Installs fuse-emulator-utils (and hyperfine, if it can) with apt-get when missing;
# TESSEL_BENCH_NO_HYPERFINE=1 times with a plain date loop instead.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${1:-${TESSEL_CLI:-$here/../build/cli/tessel-cli}}"
runs="${2:-30}"
rate=22050

if [[ ! -x "$cli" ]]; then
  echo "tessel-cli not found at $cli; build it first or pass its path" >&2
  exit 1
fi

install_package() {
  apt-get install -y "$1" >/dev/null 2>&1 || { apt-get update >/dev/null 2>&1 && apt-get install -y "$1" >/dev/null 2>&1; }
}
command -v tape2wav >/dev/null || install_package fuse-emulator-utils || true
if ! command -v tape2wav >/dev/null; then
  echo "tape2wav is missing and fuse-emulator-utils could not be installed" >&2
  exit 1
fi
command -v hyperfine >/dev/null || install_package hyperfine || true

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Writes the bytes given as decimal numbers on stdin, one a line, to the file $1.
write_bytes() {
  LC_ALL=C awk '{ printf "\\%03o", $1 }' | { escaped=$(cat); printf "$escaped"; } >"$1"
}

# A TAP block: little-endian length word (flag + data + checksum), flag, data, XOR checksum.
tap_block() {  # $1 flag, $2 file with the data bytes as decimals
  LC_ALL=C awk -v flag="$1" '
    function xor8(a, b,   r, bit) {  # mawk has no xor()
      r = 0
      for (bit = 1; bit < 256; bit *= 2) if ((int(a / bit) + int(b / bit)) % 2) r += bit
      return r
    }
    { data[NR] = $1 }
    END {
      n = NR + 2; printf "%d\n%d\n%d\n", n % 256, int(n / 256), flag
      x = flag
      for (i = 1; i <= NR; i++) { print data[i]; x = xor8(x, data[i]) }
      print x
    }' "$2"
}

# The code header: type 3, "SCREEN$   ", length 6912, start 16384, 0.
printf '%s\n' 3 83 67 82 69 69 78 36 32 32 32 0 27 0 64 0 0 >"$work/header.txt"
# A screen with a mix of set and clear bits, so both pulse lengths occur.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 6912; i++) print (i < 6144 ? (i * 37 + int(i / 7)) % 256 : 56 + i % 8) }' \
  >"$work/screen.txt"
{ tap_block 0 "$work/header.txt"; tap_block 255 "$work/screen.txt"; } | write_bytes "$work/screen.tap"
tape_size=$(stat -c %s "$work/screen.tap")
if [[ "$tape_size" -ne $((21 + 6916)) ]]; then
  echo "building the tape failed ($tape_size bytes)" >&2
  exit 1
fi
"$cli" info "$work/screen.tap" >/dev/null

# tape2wav writes 8-bit samples, so the 8-bit run is the like-for-like one; 16 bits is the default.
cmd_cli="$cli wav $work/screen.tap -o $work/cli.wav --rate $rate"
cmd_cli8="$cli wav $work/screen.tap -o $work/cli8.wav --rate $rate --bits 8"
cmd_fuse="tape2wav -r $rate $work/screen.tap $work/fuse.wav"

median_loop() {  # prints the median wall time of $runs runs of "$@", in milliseconds
  local times=() start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.3f\n", m / 1000 }'
}

if [[ -z "${TESSEL_BENCH_NO_HYPERFINE:-}" ]] && command -v hyperfine >/dev/null; then
  tool="hyperfine ($runs runs, 3 warm-up)"
  hyperfine --warmup 3 --runs "$runs" -N --export-csv "$work/times.csv" "$cmd_cli" "$cmd_cli8" "$cmd_fuse" \
    >/dev/null 2>&1 ||
    hyperfine --warmup 3 --runs "$runs" --export-csv "$work/times.csv" "$cmd_cli" "$cmd_cli8" "$cmd_fuse" >/dev/null
  # CSV columns: command,mean,stddev,median,...; times in seconds.
  cli_ms=$(awk -F, 'NR == 2 { printf "%.3f", $4 * 1000 }' "$work/times.csv")
  cli8_ms=$(awk -F, 'NR == 3 { printf "%.3f", $4 * 1000 }' "$work/times.csv")
  fuse_ms=$(awk -F, 'NR == 4 { printf "%.3f", $4 * 1000 }' "$work/times.csv")
else
  tool="date +%s%N loop ($runs runs, 3 warm-up)"
  for _ in 1 2 3; do $cmd_cli >/dev/null; $cmd_cli8 >/dev/null; $cmd_fuse >/dev/null; done
  cli_ms=$(median_loop $cmd_cli)
  cli8_ms=$(median_loop $cmd_cli8)
  fuse_ms=$(median_loop $cmd_fuse)
fi

echo "tape: $tape_size bytes (code header + screen), $rate Hz; timed with $tool"
echo "tessel-cli wav (16 bits): median ${cli_ms} ms  ($(stat -c %s "$work/cli.wav") bytes written)"
echo "tessel-cli wav (8 bits):  median ${cli8_ms} ms  ($(stat -c %s "$work/cli8.wav") bytes written)"
echo "tape2wav (8 bits):        median ${fuse_ms} ms  ($(stat -c %s "$work/fuse.wav") bytes written)"
awk -v a="$cli_ms" -v a8="$cli8_ms" -v b="$fuse_ms" 'BEGIN {
  printf "ratio tessel-cli / tape2wav: %.2f at 16 bits, %.2f at 8 bits\n", a / b, a8 / b }'
