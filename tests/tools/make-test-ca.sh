#!/usr/bin/env bash
# Makes a throwaway CA and two server certificates signed by it, for HTTPS tests.
#   make-test-ca.sh <folder>
# The folder (created, 0700) then holds:
#   ca.pem                  the CA certificate a test client trusts
#   server.pem, server.key  a certificate for 127.0.0.1 and localhost
#   other.pem, other.key    a valid certificate for other.invalid only
# The CA's key is deleted once both certificates are signed, and everything
# expires in two days.
set -euo pipefail
dir=${1:?usage: make-test-ca.sh <folder>}
mkdir -p "$dir"
chmod 0700 "$dir"
cd "$dir"
umask 077

ec=(-newkey ec -pkeyopt ec_paramgen_curve:P-256 -noenc -days 2)
openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -subj "/CN=Tessel test CA $$" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

issue() { # name common-name subject-alt-names
  openssl req -x509 "${ec[@]}" -CA ca.pem -CAkey ca.key -keyout "$1.key" -out "$1.pem" -subj "/CN=$2" \
    -addext "subjectAltName=$3" -addext "basicConstraints=critical,CA:FALSE" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=serverAuth" 2>/dev/null
}
issue server localhost "IP:127.0.0.1,DNS:localhost"
issue other other.invalid "DNS:other.invalid"
rm -f ca.key
chmod 0644 ca.pem server.pem other.pem
