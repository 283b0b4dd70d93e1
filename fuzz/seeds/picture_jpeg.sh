#!/usr/bin/env bash
# Writes JPEG seeds into the folder $1: baseline, progressive, grey, CMYK and
# subsampled 4:2:0, and one with an Exif orientation.
set -euo pipefail
out=${1:?usage: picture_jpeg.sh <folder>}
source "$(dirname "$0")/picture_lib.sh"
picture -quality 80 -sampling-factor 1x1 "$out/baseline.jpg"
picture -quality 80 -interlace JPEG "$out/progressive.jpg"
picture -quality 80 -colorspace Gray "$out/grey.jpg"
picture -quality 80 -colorspace CMYK "$out/cmyk.jpg"
picture -quality 60 -sampling-factor 2x2 "$out/subsampled.jpg"
# A photo lying on its side: an Exif block (orientation 6) right after the start.
{ head -c 2 "$out/baseline.jpg"
  printf '\xff\xe1\x00\x22Exif\x00\x00II*\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00'
  tail -c +3 "$out/baseline.jpg"; } >"$out/sideways.jpg"
