#!/usr/bin/env bash
# Writes small snapshot seeds into the folder $1: a 48K and a 128K .sna, and
# .z80 files of versions 1 (packed and plain) and 3 (48K and 128K, packed pages).
set -euo pipefail
out=${1:?usage: snapshot.sh <folder>}
mkdir -p "$out"
zeros() { head -c "$1" /dev/zero; }
# n bytes of zeros as ED ED runs of at most 255.
packed_zeros() {
  local n=$1
  while ((n > 0)); do
    local run=$((n > 255 ? 255 : n))
    printf "\xed\xed\\x$(printf %02x $run)\x00"
    n=$((n - run))
  done
}
{ zeros 27; zeros 49152; } >"$out/48k.sna"
# 128K, bank 0 paged, shadow screen shown (port 0x08): five more banks.
{ zeros 27; zeros 49152; printf '\x00\x80\x08\x00'; zeros $((5 * 16384)); } >"$out/128k.sna"
# Version 1: PC 0x8000, byte 12 bit 5 set for packed memory.
v1head() { printf '\x00\x00\x00\x00\x00\x00\x00\x80\x00\xff\x3f\x00'; printf "\\x$1"; zeros 17; }
{ v1head 20; packed_zeros 49152; printf '\x00\xed\xed\x00'; } >"$out/v1-packed.z80"
{ v1head 00; zeros 49152; } >"$out/v1-plain.z80"
# Version 3: PC 0 in the header, 54 extra bytes, hardware mode and port.
v3head() { zeros 6; printf '\x00\x00'; zeros 22; printf '\x36\x00\x00\x80'; printf "\\x$1\\x$2"; zeros 50; }
page() { local body; body=$(packed_zeros 16384 | od -An -v -tx1 | tr -d ' \n'); local len=$(( ${#body} / 2 ));
  printf "\\x$(printf %02x $((len & 255)))\\x$(printf %02x $((len >> 8)))\\x$(printf %02x "$1")"; packed_zeros 16384; }
{ v3head 00 00; page 4; page 5; page 8; } >"$out/v3-48k.z80"
{ v3head 04 08; for p in 3 4 5 6 7 8 9 10; do page "$p"; done; } >"$out/v3-128k.z80"
