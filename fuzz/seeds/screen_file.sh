#!/usr/bin/env bash
# Seeds for screen_file_fuzz: one byte (the display mode less one in its low
# three bits, the read limit / 256 above them), then a screen file: a screen
# with and without FLASH, a longer one, a short one.
set -euo pipefail
out=$1
source "$(dirname "$0")/tape_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
screen 3 >"$work/screen"

{ bytes 249; screen 0; } >"$out/flash-optimized.scr"
{ bytes 250; screen 2; } >"$out/flash-optimized-v2.scr"
{ bytes 251; head -c 6144 "$work/screen"; for _ in $(seq 768); do bytes 56; done; } >"$out/no-flash-inverted.scr"
{ bytes 255; screen 7; head -c 88 /dev/zero; } >"$out/longer-monochrome.scr"
{ bytes 1; head -c 100 "$work/screen"; } >"$out/short.scr"
