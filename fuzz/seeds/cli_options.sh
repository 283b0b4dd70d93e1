#!/usr/bin/env bash
# Seeds for cli_options_fuzz: one byte choosing the command (its index in the
# command table: info, render, convert, extract, wav, save), then arguments
# separated by NUL bytes.
set -euo pipefail
out=$1
printf '\x00game.tap\0--block\0004\0--json\0pic.scr' >"$out/info.bin"
printf '\x01game.tap\0-o\0out.png\0--mode=3\0--zoom\0008\0--phase=1' >"$out/render.bin"
printf '\x02pic.scr\0-oout.scr\0--mode\0002' >"$out/convert.bin"
printf '\x03game.tap\0--block=2\0--output\0-\0--\0-odd-name.tap' >"$out/extract.bin"
printf '\x04pic.scr\0-o\0a.wav\0--name\0PICTURE\0--rate=8000\0--bits\0008' >"$out/wav.bin"
printf '\x05game.tap\0--mode=8\0--block\0002147483647' >"$out/save.bin"
printf '\x01--help\0--nonsense' >"$out/help.bin"
