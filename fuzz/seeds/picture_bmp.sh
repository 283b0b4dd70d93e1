#!/usr/bin/env bash
# Writes BMP seeds into the folder $1: 24-bit with the old and the newest
# header, 8-bit and 1-bit palettes, 32-bit and 16-bit bit fields, 8-bit runs.
set -euo pipefail
out=${1:?usage: picture_bmp.sh <folder>}
source "$(dirname "$0")/picture_lib.sh"
picture -compress None "BMP3:$out/rgb24.bmp"
picture -compress None "BMP:$out/rgb24-v5.bmp"
picture -compress None -type Palette "BMP3:$out/palette8.bmp"
picture -compress None -type Bilevel "BMP3:$out/mono1.bmp"
picture -compress None -alpha set "BMP:$out/bitfields32.bmp"
picture -compress None -define bmp:subtype=RGB565 "BMP:$out/rgb565.bmp"
picture -compress RLE -type Palette "BMP3:$out/rle8.bmp"
