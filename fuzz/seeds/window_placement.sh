#!/usr/bin/env bash
# Seeds for window_placement_fuzz: placement texts as the settings keep them.
set -euo pipefail
out=$1
printf '120,80,690,560' >"$out/plain.txt"
printf '2:100,50,800,600,MAX' >"$out/second-monitor.txt"
printf '1:5,5' >"$out/two-numbers.txt"
printf '%s' '-2147483648,2147483647,2147483647,-5,MIN' >"$out/extremes.txt"
printf '9:x,0x10, 7 ,+3,MAX,extra' >"$out/odd.txt"
: >"$out/empty.txt"
