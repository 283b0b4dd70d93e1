# Bash helpers the tape seed scripts share: bytes, screens and TAP blocks.

# Bytes from decimal values (printf -v spares a subshell a byte).
bytes() {
  local v escape
  for v in "$@"; do
    printf -v escape '\\%03o' "$v"
    printf "$escape"
  done
}

le16() { bytes $(($1 & 255)) $(($1 >> 8 & 255)); }

# A screen of 6912 bytes: a ramp of pixel bytes shifted by SEED, then
# attributes that cycle through every ink, paper, BRIGHT and FLASH.
screen() {
  local seed=$1 ramp
  ramp=$(mktemp)
  bytes $(for i in $(seq 0 255); do echo $(((i + seed) & 255)); done) >"$ramp"
  for _ in $(seq 24); do cat "$ramp"; done
  bytes $(for i in $(seq 0 767); do echo $(((i * 7 + seed) & 255)); done)
  rm -f "$ramp"
}

# XOR of the bytes of a file.
xor_of() {
  local x=0 b
  for b in $(od -An -tu1 -v "$1"); do x=$((x ^ b)); done
  echo "$x"
}

# A TAP block: length word, FLAG, the bytes of FILE, checksum.
block() {
  local flag=$1 file=$2 size
  size=$(stat -c %s "$file")
  le16 $((size + 2))
  bytes "$flag"
  cat "$file"
  bytes $((flag ^ $(xor_of "$file")))
}

# The 17 bytes of a code header named NAME (padded to 10) for 6912 bytes at 16384.
code_header() {
  bytes 3
  printf '%-10.10s' "$1"
  le16 6912
  le16 16384
  le16 32768
}
