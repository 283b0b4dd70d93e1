#!/usr/bin/env bash
# Writes +3DOS seeds into the folder $1: a screen file, a program and a screen
# file cut short; each header carries its checksum.
set -euo pipefail
out=${1:?usage: plus3dos.sh <folder>}
mkdir -p "$out"
# header <type> <length> <param1>: 128 bytes, byte 127 the sum of bytes 0-126.
header() {
  local -a b=(80 76 85 83 51 68 79 83 26 1 0)
  local total=$((128 + $2))
  b+=($((total & 255)) $((total >> 8 & 255)) 0 0 "$1" $(($2 & 255)) $(($2 >> 8)) $(($3 & 255)) $(($3 >> 8)) 0 128)
  while ((${#b[@]} < 127)); do b+=(0); done
  local sum=0 x
  for x in "${b[@]}"; do sum=$(((sum + x) & 255)); done
  b+=("$sum")
  for x in "${b[@]}"; do printf "\\x$(printf %02x "$x")"; done
}
{ header 3 6912 16384; head -c 6912 /dev/zero | tr '\0' '\125'; } >"$out/screen.scr"
{ header 0 20 10; head -c 20 /dev/zero; } >"$out/program.scr"
{ header 3 6912 16384; head -c 100 /dev/zero; } >"$out/short.scr"
