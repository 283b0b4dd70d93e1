#!/usr/bin/env bash
# Writes small TZX seeds into the folder $1: standard, turbo and pure data
# blocks, texts and archive info, a damaged end and an unknown block ID.
set -euo pipefail
out=${1:?usage: tzx.sh <folder>}
mkdir -p "$out"
header='ZXTape!\x1a\x01\x14'
# ID 10: pause 1000 ms, 5 bytes (flag FF, 3 data bytes, checksum FF^1^2^3 = FF).
std='\x10\xe8\x03\x05\x00\xff\x01\x02\x03\xff'
# A code header "PIC" of 6912 bytes at 16384; its checksum is the XOR of the 18 bytes.
code='\x10\xe8\x03\x13\x00\x00\x03PIC       \x00\x1b\x00\x40\x00\x00\x22'
printf "$header" >"$out/empty.tzx"
printf "$header$std" >"$out/standard.tzx"
printf "$header$code$std" >"$out/header.tzx"
printf "$header\x30\x05hello\x32\x08\x00\x02\x00\x03Pic\xff\x00$std" >"$out/texts.tzx"
printf "$header\x11\x78\x08\x9b\x02\xdf\x02\x57\x03\xae\x06\x97\x0c\x08\xe8\x03\x04\x00\x00\xff\x07\x08\x00" >"$out/turbo.tzx"
printf "$header\x14\x57\x03\xae\x06\x08\xe8\x03\x03\x00\x00\xff\x09\x00" >"$out/pure.tzx"
printf "$header\x20\x00\x00\x21\x02ab\x22\x12\x78\x08\x97\x0c\x5a\x58\x54\x61\x70\x65\x21\x1a\x01\x14" >"$out/control.tzx"
printf "$header\x99\x02\x00\x00\x00xy$std" >"$out/unknown.tzx"
printf "$header$std\x10\xe8\x03\xff\xff\xff" >"$out/damaged.tzx"
