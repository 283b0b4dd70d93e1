#!/usr/bin/env bash
# Makes Tessel's two packages from this source tree.
#   make-packages.sh [--key KEY.pem] [--server URL] OUT_DIR
# leaves in OUT_DIR:
#   tessel_VERSION_ARCH.deb              for Debian 12 and Ubuntu 24.04 (apt updates it;
#                                        no self-update, no polkit action)
#   tessel-VERSION-linux-MACHINE.zip     the per-user release: the signed release ZIP of
#                                        the self-update (the same bytes as Download.asp,
#                                        scripts/make-release.sh) with install.sh inside
# With --key the release is signed with KEY.pem and its programs trust that
# key for their updates (and ask --server, an https address ending in "/").
# Without it the ZIP is left unsigned and its programs accept no update.
# Each package is built in its own folder below ${TESSEL_PACKAGE_BUILD_DIR:-build-packages}.
set -euo pipefail

usage() {
  echo "usage: make-packages.sh [--key KEY.pem] [--server URL] OUT_DIR" >&2
  exit 2
}
fail() {
  echo "make-packages: $*" >&2
  exit 1
}

key="" server=""
while [ "$#" -gt 1 ]; do
  case "$1" in
    --key) key=$(realpath "$2") || fail "no key $2"; shift 2 ;;
    --server) server=$2; shift 2 ;;
    *) usage ;;
  esac
done
[ "$#" -eq 1 ] && [[ $1 != -* ]] || usage
mkdir -p "$1"
out=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
builds=${TESSEL_PACKAGE_BUILD_DIR:-build-packages}
parallel=${TESSEL_PACKAGE_PARALLEL:-$(nproc)}
for tool in cmake cpack dpkg-buildflags dpkg-shlibdeps help2man rsvg-convert zip objcopy; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (bash scripts/install-deps.sh)"
done

# The .deb: Debian's hardening flags, the system's libraries, no self-update.
deb_build="$builds/deb"
(
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
  export CFLAGS CXXFLAGS LDFLAGS
  cmake -S . -B "$deb_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCH=OFF -DTESSEL_SELF_UPDATE=OFF -DTESSEL_PACKAGE=ON \
    -DTESSEL_CLI_STATIC_LIBS=OFF >/dev/null
)
cmake --build "$deb_build" --parallel "$parallel"
(cd "$deb_build" && rm -f tessel_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$deb_build"/tessel_*.deb)

# Every library dpkg-shlibdeps finds must be one the package depends on (the
# list in cmake/Packaging.cmake is written by hand for its Ubuntu alternatives).
control=$(mktemp -d "${TMPDIR:-/tmp}/tessel-shlibdeps.XXXXXX")
trap 'rm -rf "$control"' EXIT
mkdir "$control/debian"
printf 'Source: tessel\n\nPackage: tessel\nArchitecture: any\n' >"$control/debian/control"
found=$(cd "$control" && dpkg-shlibdeps -O "$OLDPWD/$deb_build/app/tessel" "$OLDPWD/$deb_build/cli/tessel-cli" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p' | tr ',' '\n' | sed 's/^ *//; s/ .*//')
declared=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n' | sed 's/^ *//; s/ .*//')
for package in $found; do
  grep -qxF "$package" <<<"$declared" || fail "the programs need $package, which the package does not depend on (cmake/Packaging.cmake)"
done
cp "$deb" "$out/"
echo "make-packages: $out/$(basename "$deb")"

# The per-user release: the self-update in, trusting --key's signer.
user_build="$builds/user"
settings=(-DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCH=OFF -DTESSEL_SELF_UPDATE=ON -DTESSEL_UPDATE_TESTING=OFF)
if [ -n "$key" ]; then
  settings+=(-DTESSEL_UPDATE_PUBLIC_KEY="$(bash scripts/make-update-key.sh --public "$key")")
else
  settings+=(-DTESSEL_UPDATE_PUBLIC_KEY=)
fi
[ -z "$server" ] || settings+=(-DTESSEL_UPDATE_SERVER="$server")
cmake -S . -B "$user_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${settings[@]}" >/dev/null
cmake --build "$user_build" --parallel "$parallel" --target tessel tessel-cli tessel-release-sign

project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$user_build/CMakeCache.txt")
# The version as the self-update writes it: 1.0 is 1.00.
release_version=$project_version
[[ $release_version =~ ^[0-9]+\.[0-9]$ ]] && release_version="${release_version%.*}.0${release_version##*.}"
zip_file="$out/tessel-$project_version-linux-$(uname -m).zip"
if [ -n "$key" ]; then
  bash scripts/make-release.sh "$user_build" "$key" "$release_version" "$control/release" >/dev/null
  cp "$control/release/Download.asp" "$zip_file.new"
else
  echo "make-packages: no --key: the ZIP is unsigned and its programs accept no update" >&2
  bash scripts/release-zip.sh "$user_build" "$release_version" "$zip_file.new"
fi
mv -f "$zip_file.new" "$zip_file"
echo "make-packages: $zip_file"
