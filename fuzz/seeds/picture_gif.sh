#!/usr/bin/env bash
# Writes GIF seeds into the folder $1: plain, interlaced, with a transparent
# colour, and animated (two frames, the second never read).
set -euo pipefail
out=${1:?usage: picture_gif.sh <folder>}
source "$(dirname "$0")/picture_lib.sh"
picture "$out/plain.gif"
picture -interlace GIF "$out/interlaced.gif"
picture -transparent yellow "$out/transparent.gif"
convert -delay 10 -size 8x6 xc:red xc:blue -loop 0 "$out/animated.gif"
