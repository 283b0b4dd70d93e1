#!/usr/bin/env bash
# Seeds for settings_fuzz: a first line with a value to write, then a
# settings file, as written, as hand-edited and as damaged. An input whose
# last byte has its three low bits clear (a "0" here) goes through the store.
set -euo pipefail
out=$1
printf '/games/\n[CONFIG]\nLoadDir=/games/\nSaveDir=%%PERSONAL%%\\Games\\\n[CONFIG.1920x1080]\nMainFormPos=120,80,690,560\nN=0' \
  >"$out/usual.txt"
printf 'x\n[CONFIG]\n=oops\nLoadDir=@Work, 2024\n[/Folders]\nA=b\nN=0' >"$out/odd-lines.txt"
printf '\xef\xbb\xbfv\n\xef\xbb\xbf[CONFIG]\nLoadDir="/home/u/Ga\n' >"$out/bom-cut.txt"
printf 'a, b\n[AutoUpdate]\nIgnoreVersion=1.2\nList=a, b\nBytes=@ByteArray(xyz)\nNone=@Invalid()\n%%U1234=1\n' \
  >"$out/types.txt"
printf '\n[%%General]\nx=1\n[General]\ny="quoted, text"\nz=\\x41\\n\\t\n' >"$out/general.txt"
