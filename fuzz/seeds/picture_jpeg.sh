#!/usr/bin/env bash
# Writes JPEG seeds into the folder $1: baseline, progressive, grey, CMYK and
# subsampled 4:2:0.
set -euo pipefail
out=${1:?usage: picture_jpeg.sh <folder>}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/picture_lib.sh"
picture -quality 80 -sampling-factor 1x1 "$out/baseline.jpg"
picture -quality 80 -interlace JPEG "$out/progressive.jpg"
picture -quality 80 -colorspace Gray "$out/grey.jpg"
picture -quality 80 -colorspace CMYK "$out/cmyk.jpg"
picture -quality 60 -sampling-factor 2x2 "$out/subsampled.jpg"
