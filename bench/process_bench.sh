#!/usr/bin/env bash
# Whole-process figures of tessel-cli, each beside its goal or its peer. Every command runs
# interleaved with the others it is compared with (tessel_process_times), so
# a change in the machine's load falls on all alike; figures are medians.
#
#   bench/process_bench.sh TESSEL_CLI PROCESS_TIMES HELLO [rounds]
#
# HELLO is a static C program that prints a line: the floor of any one-shot
# tool. tape2wav (fuse-emulator-utils) writes 8-bit samples only, so it is
# compared with tessel-cli at 8 bits and the same rate; the 16-bit run is
# held against the floor alone.
set -euo pipefail
cli=$(realpath "$1") times=$(realpath "$2") hello=$(realpath "$3")
rounds=${4:-30}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v tape2wav >/dev/null || { echo "tape2wav is missing (fuse-emulator-utils)" >&2; exit 1; }
command -v convert >/dev/null || { echo "convert is missing (imagemagick)" >&2; exit 1; }

python3 "$here/make_bench_files.py" screen-tap "$work/one.tap"
python3 "$here/make_bench_files.py" screens-tap "$work/s14k.tap" 14000
python3 "$here/make_bench_files.py" screens-tap "$work/s7k.tap" 7000
python3 "$here/make_bench_files.py" screens-tap "$work/s10k.tap" 10000
python3 "$here/make_bench_files.py" tiny-tap "$work/tiny.tap" 20000000

# Median wall ms of LABEL in a process_times report.
wall() { awk -v l="$1" '$1 == l { print $2 }' "$2"; }
cpu() { awk -v l="$1" '$1 == l { print $3 }' "$2"; }
line() {  # name, figure, goal text, pass (1/0)
  printf '%-52s %-22s goal %-30s %s\n' "$1" "$2" "$3" "$([ "$4" = 1 ] && echo met || echo NOT MET)"
}
le() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The one-shot commands are figures, not goals: each stands beside its peer
# (tape2wav; ImageMagick scaling the same screen's PNG) and the floor. An
# output that already exists is replaced, and a replacement is flushed to
# disk (fsync of the file and its folder), which tape2wav and convert skip.
echo "== one-shot commands, $rounds interleaved rounds (wall ms, medians)"
"$cli" render "$work/one.tap" -o "$work/one.png"
"$times" "$rounds" "hello=$hello" \
  "wav16=$cli wav $work/one.tap -o $work/w16.wav --rate 22050 --bits 16" \
  "wav8=$cli wav $work/one.tap -o $work/w8.wav --rate 22050 --bits 8" \
  "tape2wav=tape2wav -r 22050 $work/one.tap $work/t.wav" \
  "render4=$cli render $work/one.tap --zoom 4 -o $work/r.png" \
  "convert4=convert $work/one.png -scale 400% $work/c.png" | tee "$work/one.txt"
h=$(wall hello "$work/one.txt") w16=$(wall wav16 "$work/one.txt") w8=$(wall wav8 "$work/one.txt")
t=$(wall tape2wav "$work/one.txt") r4=$(wall render4 "$work/one.txt") c4=$(wall convert4 "$work/one.txt")
figure() { printf '%-52s %s\n' "$1" "$2"; }
figure "tape2wav / tessel-cli wav, 8 bits 22050 Hz" "$(ratio "$t" "$w8")x"
figure "tessel-cli wav 16 bits / static hello" "$(ratio "$w16" "$h")x ($w16 ms)"
figure "tessel-cli wav 8 bits / static hello" "$(ratio "$w8" "$h")x ($w8 ms)"
figure "convert -scale 400% / tessel-cli render --zoom 4" "$(ratio "$c4" "$r4")x ($c4 ms against $r4 ms)"

big_rounds=$(( rounds / 5 > 3 ? rounds / 5 : 3 ))
echo
echo "== big tapes, $big_rounds interleaved rounds"
"$times" "$big_rounds" \
  "info14k=$cli info $work/s14k.tap" "info7k=$cli info $work/s7k.tap" "info10k=$cli info $work/s10k.tap" \
  "wav-noblock!=$cli wav $work/s14k.tap -o $work/x.wav" \
  "info-block=$cli info --block 28280 $work/s14k.tap" | tee "$work/big.txt"
i14=$(wall info14k "$work/big.txt") i7=$(wall info7k "$work/big.txt") i10=$(wall info10k "$work/big.txt")
line "info, 97 MB tape of 14,000 screens" "$i14 ms" "<= 1000 ms" "$(le "$i14" 1000)"
line "info 14,000 / 7,000 screens (linear: about 2)" "$(ratio "$i14" "$i7")" "<= 2.4" "$(le "$(ratio "$i14" "$i7")" 2.4)"
line "info, 10,000 screens" "$i10 ms" "<= 500 ms" "$(le "$i10" 500)"
nb=$(wall wav-noblock "$work/big.txt") ib=$(wall info-block "$work/big.txt")
line "wav without --block / info --block, 14,000 screens" "$(ratio "$nb" "$ib")x" "about 1x (<= 1.3x)" "$(le "$(ratio "$nb" "$ib")" 1.3)"

command -v unzip >/dev/null || { echo "unzip is missing" >&2; exit 1; }
python3 "$here/make_bench_files.py" screens-zip "$work/s10k.zip" 10000
echo
echo "== a ZIP of 10,000 screens ($(($(stat -c %s "$work/s10k.zip") / 1000000)) MB), $rounds interleaved rounds"
"$times" "$rounds" \
  "extract=$cli extract $work/s10k.zip --block 5000 -o -" \
  "unzip-p=unzip -p $work/s10k.zip screens/screen04999.scr" \
  "info=$cli info $work/s10k.zip" "unzip-v=unzip -v $work/s10k.zip" | tee "$work/zip.txt"
ze=$(wall extract "$work/zip.txt") zp=$(wall unzip-p "$work/zip.txt")
zi=$(wall info "$work/zip.txt") zv=$(wall unzip-v "$work/zip.txt")
line "extract --block 5000 / unzip -p of that member" "$(ratio "$ze" "$zp")x" "<= 2x" "$(le "$(ratio "$ze" "$zp")" 2)"
line "info / unzip -v" "$(ratio "$zi" "$zv")x" "<= 2x" "$(le "$(ratio "$zi" "$zv")" 2)"

echo
echo "== a 1920 x 1080 JPEG to a screen, $rounds interleaved rounds (decoding included)"
convert -size 1920x1080 -seed 7 plasma:fractal -blur 0x2 -quality 90 "$work/photo.jpg"
"$times" "$rounds" "hello=$hello" \
  "jpeg-none=$cli convert $work/photo.jpg -o $work/p0.scr" \
  "jpeg-floyd=$cli convert $work/photo.jpg --dither floyd -o $work/p1.scr" \
  "jpeg-bayer8=$cli convert $work/photo.jpg --dither bayer8 -o $work/p2.scr" | tee "$work/photo.txt"
for method in none floyd bayer8; do
  ms=$(wall "jpeg-$method" "$work/photo.txt")
  line "tessel-cli convert photo.jpg --dither $method" "$ms ms" "<= 60 ms" "$(le "$ms" 60)"
done

echo
echo "== peak memory (max RSS against the file's size)"
/usr/bin/time -f '%M' -o "$work/rss" "$cli" wav "$work/one.tap" -o "$work/x.wav" >/dev/null 2>&1
base=$(tail -1 "$work/rss")
echo "the process alone (a one-screen tape): $base KB"
# What a tape costs is judged over the process alone, which any run pays;
# the whole figure is shown beside it. info lists every block of a tape:
# millions of lines for tiny blocks.
for run in "wav s14k" "wav tiny" "info tiny"; do
  read -r command f <<<"$run"
  size=$(stat -c %s "$work/$f.tap")
  if [ "$command" = wav ]; then
    /usr/bin/time -f '%M' -o "$work/rss" "$cli" wav "$work/$f.tap" -o "$work/x.wav" >/dev/null 2>&1 || true
  else
    /usr/bin/time -f '%M' -o "$work/rss" "$cli" info "$work/$f.tap" >/dev/null 2>&1 || true
  fi
  rss=$(tail -1 "$work/rss")
  tape=$(ratio "$(((rss - base) * 1024))" "$size")
  line "RSS, $command $f.tap ($((size / 1000000)) MB), over the process" "${tape}x ($(ratio "$((rss * 1024))" "$size")x whole)" \
    "<= 1.2x" "$(le "$tape" 1.2)"
done
