#!/usr/bin/env bash
# Fetches the three Source Code Pro faces that the program embeds (SIL Open Font
# License) from the npm registry into third_party/fonts/. Safe to run again: it
# does nothing when all three files are there. Without them the build still
# works; the program then runs without those fonts.
set -euo pipefail
cd "$(dirname "$0")/.."

package="@expo-google-fonts/source-code-pro"
version="0.4.1"
dest="third_party/fonts"
# npm file inside the package -> the name the build embeds
declare -A faces=(
  [400Regular/SourceCodePro_400Regular.ttf]=SourceCodePro-Regular.ttf
  [900Black/SourceCodePro_900Black.ttf]=SourceCodePro-Black.ttf
  [500Medium/SourceCodePro_500Medium.ttf]=SourceCodePro-Medium.ttf
)

missing=0
for name in "${faces[@]}"; do
  [ -s "$dest/$name" ] || missing=1
done
if [ "$missing" -eq 0 ]; then
  exit 0
fi

command -v npm >/dev/null 2>&1 || { echo "fetch-fonts: npm is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# npm pack downloads the published tarball (checked against the registry's
# integrity hash) and runs none of the package's scripts.
(cd "$work" && npm pack --silent "$package@$version" >/dev/null)
tar -xzf "$work"/*.tgz -C "$work"

mkdir -p "$dest"
for src in "${!faces[@]}"; do
  file="$work/package/$src"
  if [ ! -s "$file" ] || [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" != "00010000" ]; then
    echo "fetch-fonts: $package@$version has no TrueType file $src" >&2
    exit 1
  fi
  cp "$file" "$dest/${faces[$src]}.tmp"
  mv "$dest/${faces[$src]}.tmp" "$dest/${faces[$src]}"
done
# The fonts are under the SIL Open Font License; the package wrapper under its own.
cp "$work/package/LICENSE" "$dest/expo-package-LICENSE" 2>/dev/null || true
echo "fetch-fonts: Source Code Pro in $dest"
