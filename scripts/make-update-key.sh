#!/usr/bin/env bash
# The Ed25519 key that signs Tessel's releases.
#   make-update-key.sh KEY.pem            makes a new private key (mode 0600, never
#                                         over an existing file) and prints its
#                                         public key
#   make-update-key.sh --public KEY.pem   prints the public key of an existing key
# The public key is printed as the 64 hex digits TESSEL_UPDATE_PUBLIC_KEY takes.
# Keep the private key out of the repository and off the build machines that
# do not make releases.
set -euo pipefail

usage() {
  echo "usage: make-update-key.sh KEY.pem | make-update-key.sh --public KEY.pem" >&2
  exit 2
}

public_hex() {
  # An Ed25519 public key in DER is a fixed 12-byte header and the raw 32 bytes.
  openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
  echo
}

case "${1:-}" in
  --public)
    [ "$#" -eq 2 ] || usage
    public_hex "$2"
    ;;
  "" | -*)
    usage
    ;;
  *)
    [ "$#" -eq 1 ] || usage
    key=$1
    if [ -e "$key" ]; then
      echo "make-update-key: $key exists already; it is not replaced" >&2
      exit 1
    fi
    # noclobber: the key file is made new (O_EXCL), or not at all.
    (umask 077 && set -o noclobber && openssl genpkey -algorithm ED25519 >"$key")
    public_hex "$key"
    ;;
esac
