#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks that the program, the
# command-line tool, the desktop entry, the icon and the MIME types land where a
# desktop looks for them.   check-install.sh <build-dir>
set -euo pipefail
build=${1:?usage: check-install.sh <build-dir>}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tessel-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/tessel bin/tessel-cli; do
  [ -x "$prefix/$f" ] || fail "$f is not installed"
done
desktop="$prefix/share/applications/tessel.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$prefix/share/icons/hicolor/scalable/apps/tessel.svg" ] || fail "no icon"
mime="$prefix/share/mime/packages/tessel-mime.xml"
[ -f "$mime" ] || fail "no MIME package"

# The polkit action of the self-update names the install helper, never the
# program, by its real path; its default stays a password.
policy="$prefix/share/polkit-1/actions/org.tidewell.tessel.update.policy"
helper="$(realpath "$prefix")/libexec/tessel/tessel-update-helper"
if grep -q '^TESSEL_SELF_UPDATE:BOOL=ON' "$build/CMakeCache.txt"; then
  [ -f "$policy" ] || fail "no polkit action for the update"
  [ -x "$helper" ] || fail "no install helper at $helper"
  grep -q "<annotate key=\"org.freedesktop.policykit.exec.path\">$helper</annotate>" "$policy" ||
    fail "the polkit action does not name $helper"
  [ "$(grep -c 'org.freedesktop.policykit.exec.path' "$policy")" = 1 ] || fail "the polkit action names more than the helper"
  grep -q 'Install the Tessel update you downloaded' "$policy" || fail "the polkit action has no message"
  ! grep -q '<allow_[a-z]*>yes' "$policy" || fail "the polkit action lets someone through without a password"
else
  [ ! -e "$policy" ] && [ ! -e "$helper" ] || fail "a build without the self-update installs its polkit action or helper"
fi

grep -qx 'Name=Tessel' "$desktop" || fail "desktop entry has no Name=Tessel"
grep -qx 'Exec=tessel %f' "$desktop" || fail "desktop entry does not start tessel %f"
grep -qx 'Icon=tessel' "$desktop" || fail "desktop entry names another icon"
for type in application/x-zx-spectrum-screen application/x-spectrum-tap application/x-spectrum-tzx \
  application/x-spectrum-sna application/x-spectrum-z80 application/zip; do
  grep -q "^MimeType=.*$type;" "$desktop" || fail "desktop entry does not open $type"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refused the entry"
fi

# The compiled database says which glob maps to which type, and whether the
# glob is case-sensitive (a third field "cs"): both must match any letter case.
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$prefix/share/mime" 2>/dev/null
  globs="$prefix/share/mime/globs2"
  grep -q '^[0-9]*:application/x-zx-spectrum-screen:\*\.scr$' "$globs" || fail "*.scr is not a screen"
  grep -q '^[0-9]*:application/x-spectrum-tap:\*\.tap$' "$globs" || fail "*.tap is not a tape"
  grep -q '^[0-9]*:application/x-spectrum-tzx:\*\.tzx$' "$globs" || fail "*.tzx is not a TZX tape"
  grep -q '^[0-9]*:application/x-spectrum-sna:\*\.sna$' "$globs" || fail "*.sna is not a snapshot"
  grep -q '^[0-9]*:application/x-spectrum-z80:\*\.z80$' "$globs" || fail "*.z80 is not a snapshot"
  grep -q 'ZXTape!' "$prefix/share/mime/magic" || fail "a TZX tape is not told by its signature"
  grep -q 'PLUS3DOS' "$prefix/share/mime/magic" || fail "a +3DOS file is not told by its signature"
  ! grep -q ':cs' "$globs" || fail "a glob is case-sensitive"
fi
echo "check-install: all files in place"
