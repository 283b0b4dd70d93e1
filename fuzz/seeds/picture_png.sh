#!/usr/bin/env bash
# Writes PNG seeds into the folder $1: RGB, palette, 16-bit, grey with alpha,
# interlaced, and one of a screen's size in Spectrum colours.
set -euo pipefail
out=${1:?usage: picture_png.sh <folder>}
source "$(dirname "$0")/picture_lib.sh"
picture "PNG24:$out/rgb.png"
picture "PNG8:$out/palette.png"
picture -depth 16 "PNG48:$out/deep.png"
picture -colorspace Gray -alpha set "$out/grey-alpha.png"
picture -interlace PNG "PNG24:$out/interlaced.png"
convert -size 256x192 xc:'#0000cd' -fill '#cdcd00' -draw 'rectangle 8,8 63,31' "PNG8:$out/screen.png"
