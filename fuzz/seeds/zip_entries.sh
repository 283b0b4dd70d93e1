#!/usr/bin/env bash
# Writes ZIP seeds into the folder $1 with ziptool (libzip's own tool): screens,
# a tape, a member of no kind, a folder and an empty archive; and with
# Info-ZIP's zip the shapes only it writes on demand: ZIP64 records, a data
# descriptor (written to a pipe), bzip2, an encrypted member and a comment
# holding an end signature.
set -euo pipefail
out=${1:?usage: zip_entries.sh <folder>}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 6912 /dev/zero | tr '\0' '\252' >"$work/pic.scr"
printf '\x13\x00\x00\x03PIC       \x00\x1b\x00\x40\x00\x00\x22\x05\x00\xff\x01\x02\x03\xff' >"$work/game.tap"
printf 'ZXTape!\x1a\x01\x14\x30\x02hi' >"$work/game.tzx"
ziptool -n "$out/screen.zip" add_file pic.scr "$work/pic.scr" 0 0
ziptool -n "$out/mixed.zip" add_file games/game.tap "$work/game.tap" 0 0 add_file game.tzx "$work/game.tzx" 0 0 \
  add readme.txt "not a screen" add_dir folder
printf 'PK\x05\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$out/empty.zip"
cd "$work"
zip -q -fz "$out/zip64.zip" pic.scr game.tap
zip -q - - <pic.scr | cat >"$out/descriptor.zip"
zip -q -Z bzip2 "$out/bzip2.zip" pic.scr
zip -q -P pw "$out/encrypted.zip" pic.scr && zip -q "$out/encrypted.zip" game.tzx
printf 'PK\005\006 in a comment\n' | zip -q -z "$out/comment.zip" pic.scr
