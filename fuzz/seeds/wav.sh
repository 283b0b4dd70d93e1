#!/usr/bin/env bash
# Seeds for wav_fuzz: small WAV files (a square wave, 8 and 16 bits, a header
# with wrong sizes), and round-trip requests (first byte 0xF8 and up: format
# choice, flag, then the block's data).
set -euo pipefail
out=$1
source "$(dirname "$0")/tape_lib.sh"

le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
wav() {  # bits rate samples-file
  local bits=$1 rate=$2 data=$3 size
  size=$(stat -c %s "$data")
  printf 'RIFF'; le32 $((size + 36)); printf 'WAVEfmt '; le32 16; le16 1; le16 1; le32 "$rate"
  le32 $((rate * bits / 8)); le16 $((bits / 8)); le16 "$bits"; printf 'data'; le32 "$size"; cat "$data"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for _ in $(seq 40); do printf '\xff\xff\xff\xff\x00\x00\x00\x00'; done >"$work/square8"
for _ in $(seq 40); do printf '\xff\x7f\xff\x7f\x01\x80\x01\x80'; done >"$work/square16"
wav 8 22050 "$work/square8" >"$out/square8.wav"
wav 16 44100 "$work/square16" >"$out/square16.wav"
{ wav 16 22050 "$work/square16"; printf 'xx'; } >"$out/wrong-size.wav"
printf '\xf8\xffhello, tape' >"$out/round-trip-16bit.bin"
printf '\xfb\x00\x03SCREEN$   \x00\x1b\x00\x40\x00\x80' >"$out/round-trip-8bit-header.bin"
