#!/usr/bin/env bash
# Seeds for tap_fuzz: small tapes as they come, and as they come damaged.
set -euo pipefail
out=$1
source "$(dirname "$0")/tape_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

code_header "SCREEN\$" >"$work/header"
code_header "$(printf 'a\033[2Jb')" >"$work/odd-header"
screen 0 >"$work/screen"
screen 99 >"$work/screen2"
printf '\x12\x34' >"$work/short"

: >"$out/empty.tap"
{ block 0 "$work/header"; block 255 "$work/screen"; } >"$out/header-and-screen.tap"
{ block 0 "$work/odd-header"; block 255 "$work/screen"; block 0 "$work/header"; block 255 "$work/screen2"; } \
  >"$out/two-screens.tap"
{ block 0 "$work/header"; block 255 "$work/short"; printf '\xaa\xbb\xcc'; } >"$out/stray-bytes.tap"
head -c 500 "$out/header-and-screen.tap" >"$out/cut-short.tap"
{ block 0 "$work/header"; printf '\x02\x00'; } >"$out/bare-length.tap"
{ block 0 "$work/header"; le16 1; printf 'x'; } >"$out/length-one.tap"
block 255 "$work/short" >"$work/bad" && printf 'X' | dd of="$work/bad" bs=1 seek=4 conv=notrunc status=none
cp "$work/bad" "$out/bad-checksum.tap"
