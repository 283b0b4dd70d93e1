#!/usr/bin/env bash
# Seeds for command_line_fuzz: command-line texts, one argument a line.
set -euo pipefail
out=$1
printf '/AUTOUPDATE=C:\\Temp\\x.zip /ELEVATED' >"$out/update.txt"
printf '/AUTOUPDATE="/home/u/My Files/tessel.zip"\n/ELEVATED' >"$out/quoted.txt"
printf '/A+\n/B-\n/X=a b\n/elevated\n/Elevated=\n' >"$out/switches.txt"
printf 'C:\\My Files\\a.scr\n\n"\nab"c d"e\n/A/B\n/tmp' >"$out/params.txt"
printf 'a "b c' >"$out/unclosed.txt"
printf '/straße=1\n/STRASSE=2\n\xe2\x80\x83x\xc2\xa0' >"$out/letters.txt"
