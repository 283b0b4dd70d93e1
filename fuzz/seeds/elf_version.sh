#!/usr/bin/env bash
# Seeds for elf_version_fuzz: the smallest ELF files (64 and 32 bits) with a
# section name table and a ".tessel_version" section, one without it, and
# the bare texts.
set -euo pipefail
out=$1
source "$(dirname "$0")/tape_lib.sh"

le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
le64() { le32 "$1"; le32 0; }
zeros() { head -c "$1" /dev/zero; }
# The name table: ".shstrtab" at 1, ".tessel_version" at 11, 27 bytes.
names() { printf '\0.shstrtab\0.tessel_version\0'; }

# ELF64: header (64 bytes), names at 64, texts at 91, section table at 256.
{
  printf '\x7fELF\x02\x01\x01'; zeros 9
  le16 2; le16 62; le32 1; le64 0; le64 0; le64 256; le32 0
  le16 64; le16 0; le16 0; le16 64; le16 3; le16 1
  names
  printf 'CompanyName=Tidewell\0ProductVersion=1.1\0FileDescription=probe\0'
} >"$out/elf64.bin"
size=$(stat -c %s "$out/elf64.bin")
{
  zeros $((256 - size))
  zeros 64
  le32 1; le32 3; le64 0; le64 0; le64 64; le64 27; le32 0; le32 0; le64 1; le64 0
  le32 11; le32 1; le64 0; le64 0; le64 91; le64 $((size - 91)); le32 0; le32 0; le64 1; le64 0
} >>"$out/elf64.bin"

# ELF32: header (52 bytes), names at 52, texts at 79, section table at 200.
{
  printf '\x7fELF\x01\x01\x01'; zeros 9
  le16 2; le16 3; le32 1; le32 0; le32 0; le32 200; le32 0
  le16 52; le16 0; le16 0; le16 40; le16 3; le16 1
  names
  printf 'ProductVersion=2.5\0LegalCopyright=x\0'
} >"$out/elf32.bin"
size=$(stat -c %s "$out/elf32.bin")
{
  zeros $((200 - size))
  zeros 40
  le32 1; le32 3; le32 0; le32 0; le32 52; le32 27; le32 0; le32 0; le32 1; le32 0
  le32 11; le32 1; le32 0; le32 0; le32 79; le32 $((size - 79)); le32 0; le32 0; le32 1; le32 0
} >>"$out/elf32.bin"

# The same 64-bit file with the section renamed: no version information.
LC_ALL=C sed 's/\.tessel_version/.tessel_versioN/' "$out/elf64.bin" >"$out/elf64-without.bin"
printf 'ProductVersion=1.1\0CompanyName=Tide=well\0Unknown=x\0' >"$out/texts.bin"
