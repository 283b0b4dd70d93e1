#!/usr/bin/env bash
# Seeds for save_back_fuzz: four bytes (a made-up offset, the new screen's
# seed), then a tape holding a screen block.
set -euo pipefail
out=$1
source "$(dirname "$0")/tape_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

code_header "PIC" >"$work/header"
screen 5 >"$work/screen"
printf '\x01\x02' >"$work/short"
{ printf '\x18\x00\x00\x07'; block 0 "$work/header"; block 255 "$work/screen"; } >"$out/screen-at-24.bin"
{ printf '\x05\x00\x00\x09'; block 255 "$work/short"; block 0 "$work/header"; block 255 "$work/screen"; \
  printf '\xaa'; } >"$out/screen-later.bin"
{ printf '\x00\x00\x00\x01'; block 0 "$work/header"; } >"$out/no-screen.bin"
