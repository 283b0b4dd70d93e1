#!/usr/bin/env bash
# Draws docs/import-before-after.png for the README: a picture drawn with
# ImageMagick (a sunset over hills), and tessel-cli's screens of it without
# dithering and with Floyd-Steinberg, side by side at twice the size.
#
#   scripts/make-readme-pictures.sh [TESSEL_CLI]   (default build/cli/tessel-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build/cli/tessel-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 640x480 gradient:'#1838a0'-'#f4a050' \
  -fill '#fff0a0' -draw 'circle 450,190 450,125' \
  -fill '#2c6a28' -draw 'ellipse 180,530 420,170 0,360' \
  -fill '#5a9a38' -draw 'ellipse 560,560 330,160 0,360' \
  -fill '#803010' -draw 'rectangle 110,330 130,420' -fill '#1a4a18' -draw 'circle 120,320 120,270' \
  -blur 0x1.5 "$work/sunset.png"
"$cli" convert "$work/sunset.png" -o "$work/plain.scr"
"$cli" convert "$work/sunset.png" --dither floyd -o "$work/floyd.scr"
"$cli" render "$work/plain.scr" --zoom 2 -o "$work/plain.png"
"$cli" render "$work/floyd.scr" --zoom 2 -o "$work/floyd.png"
convert "$work/sunset.png" -resize 512x384 "$work/before.png"
convert "$work/before.png" "$work/plain.png" "$work/floyd.png" -bordercolor white -border 4 +append \
  -strip docs/import-before-after.png
echo "wrote docs/import-before-after.png"
