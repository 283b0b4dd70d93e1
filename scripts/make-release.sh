#!/usr/bin/env bash
# Makes a release of a Tessel build for the update server.
#   make-release.sh [--test-build] BUILD_DIR KEY.pem VERSION OUT_DIR
# writes into OUT_DIR the two files the server hands out (scripts/nginx-update-server.conf):
#   Download.asp  the ZIP of scripts/release-zip.sh (tessel, tessel-cli and the
#                 per-user install.sh with its desktop files), signed with KEY.pem
#                 together with VERSION (the trailer of update/release_signature.h);
#                 the same bytes are the per-user release of scripts/make-packages.sh
#   Query.asp     {"LastUpdate":"<now, UTC>","FileInfo":{"ProductVersion":"VERSION"},
#                  "DownloadSize":<bytes of Download.asp>}
# VERSION reads like 1.05 and must be the version both programs carry. KEY.pem
# must belong to the build's TESSEL_UPDATE_PUBLIC_KEY, so that the release can
# take the next one. A TESSEL_UPDATE_TESTING build is refused unless
# --test-build says it is meant for a test server.
set -euo pipefail

usage() {
  echo "usage: make-release.sh [--test-build] BUILD_DIR KEY.pem VERSION OUT_DIR" >&2
  exit 2
}
fail() {
  echo "make-release: $*" >&2
  exit 1
}

test_build=0
if [ "${1:-}" = "--test-build" ]; then
  test_build=1
  shift
fi
[ "$#" -eq 4 ] || usage
build=$1 key=$2 version=$3 out=$4
[[ $version =~ ^[0-9]+\.[0-9][0-9]$ ]] || fail "VERSION must read like 1.05, not \"$version\""

cache="$build/CMakeCache.txt"
[ -f "$cache" ] || fail "$build is no CMake build folder"
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$cache" | head -n 1; }
is_on() { [[ ${1^^} =~ ^(ON|1|TRUE|YES|Y)$ ]]; }

is_on "$(cache_value TESSEL_SELF_UPDATE)" || fail "the build leaves the self-update out (TESSEL_SELF_UPDATE=OFF)"
if is_on "$(cache_value TESSEL_UPDATE_TESTING)" && [ "$test_build" -eq 0 ]; then
  fail "the build lets the environment choose its update server (TESSEL_UPDATE_TESTING=ON); it is never released"
fi
signer="$build/update/tessel-release-sign"
[ -x "$signer" ] || fail "$signer is missing; build the target tessel-release-sign"
trusted=$(cache_value TESSEL_UPDATE_PUBLIC_KEY | tr 'A-F' 'a-f')
[ -n "$trusted" ] || fail "the build trusts no signer (TESSEL_UPDATE_PUBLIC_KEY is empty), so it could never update again"
public=$("$signer" public-key "$key") || fail "cannot read the signing key $key"
[ "$public" = "$trusted" ] || fail "$key is not the key of the build's TESSEL_UPDATE_PUBLIC_KEY"
case "$(cache_value TESSEL_UPDATE_SERVER)" in
  *.invalid/*) echo "make-release: warning: the build asks the placeholder server $(cache_value TESSEL_UPDATE_SERVER)" >&2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The programs and what install.sh needs beside them (scripts/release-zip.sh).
bash "$(dirname "$0")/release-zip.sh" "$build" "$version" "$work/release.zip"
# The signature covers the version too, so that an older release can never
# be passed off as this one.
"$signer" sign "$key" "$version" "$work/release.zip" "$work/Download.asp"
signed=$("$signer" verify "$trusted" "$work/Download.asp")
[ "$signed" = "$version" ] || fail "the signed release names the version \"$signed\", not $version"
size=$(stat -c %s "$work/Download.asp")
printf '{"LastUpdate":"%s","FileInfo":{"ProductVersion":"%s"},"DownloadSize":%s}\n' \
  "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$version" "$size" >"$work/Query.asp"

# Download.asp goes first, each by a rename: a client that reads the new
# Query.asp finds the new download.
mkdir -p "$out"
for name in Download.asp Query.asp; do
  cp "$work/$name" "$out/.$name.new"
  chmod 0644 "$out/.$name.new"
  mv -f "$out/.$name.new" "$out/$name"
done
echo "make-release: $out/Download.asp ($size bytes) and $out/Query.asp for version $version"
