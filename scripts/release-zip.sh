#!/usr/bin/env bash
# Makes the ZIP of a Tessel release (unsigned; scripts/make-release.sh signs it).
#   release-zip.sh BUILD_DIR VERSION OUT.zip
# The ZIP holds, side by side with no folders (the self-update moves every
# file of it into the program's folder, and makes no folders there):
#   tessel, tessel-cli              the programs of BUILD_DIR, which must carry VERSION
#   install.sh                      installs for one user into ~/.local (packaging/install.sh)
#   tessel.desktop, tessel.svg,     the desktop entry, icon and MIME types install.sh
#   tessel-mime.xml                 puts where the desktop looks
# VERSION reads like 1.05.
set -euo pipefail

fail() {
  echo "release-zip: $*" >&2
  exit 1
}
[ "$#" -eq 3 ] || { echo "usage: release-zip.sh BUILD_DIR VERSION OUT.zip" >&2; exit 2; }
build=$1 version=$2 out=$3
[[ $version =~ ^[0-9]+\.[0-9][0-9]$ ]] || fail "VERSION must read like 1.05, not \"$version\""
source_dir=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-release-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/stage"

# The version a program carries in its version block, as the update check
# reads it: a single digit after the dot gets a 0 in front.
program_version() {
  objcopy -O binary --only-section=.tessel_version "$1" "$work/section" 2>/dev/null || return 0
  local v
  v=$(tr '\0' '\n' <"$work/section" | sed -n 's/^ProductVersion=//p' | head -n 1)
  [[ $v =~ ^[0-9]+\.[0-9]$ ]] && v="${v%.*}.0${v##*.}"
  echo "$v"
}

for program in app/tessel cli/tessel-cli; do
  file="$build/$program"
  [ -f "$file" ] || fail "$file is missing"
  carried=$(program_version "$file")
  # A release that claims another version than it carries would be offered again after every update.
  [ "$carried" = "$version" ] || fail "$file carries the version \"$carried\", not $version"
  install -m 0755 "$file" "$work/stage/$(basename "$program")"
done
install -m 0755 "$source_dir/packaging/install.sh" "$work/stage/install.sh"
install -m 0644 "$source_dir/app/install/tessel.desktop" "$source_dir/app/install/tessel-mime.xml" \
  "$source_dir/app/resources/icons/tessel.svg" "$work/stage/"

names=(tessel tessel-cli install.sh tessel.desktop tessel.svg tessel-mime.xml)
(cd "$work/stage" && zip -q -X -D "$work/release.zip" "${names[@]}")
mkdir -p "$(dirname "$out")"
mv -f "$work/release.zip" "$out"
