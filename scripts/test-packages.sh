#!/usr/bin/env bash
# Tests Tessel's two packages by installing them for real:
#   test-packages.sh [PACKAGES_DIR]
# PACKAGES_DIR holds what scripts/make-packages.sh made; without it they are
# made first (below $TESSEL_PACKAGE_BUILD_DIR, by default build-packages/;
# signed with $TESSEL_PACKAGE_KEY when it names a key).
#
# The .deb (root only: apt-get changes the machine's /usr, so nothing else
# may install Tessel at the same time): apt-get install, then as an
# unprivileged user tessel --version, tessel-cli info, the MIME association,
# the window started by xdg-open on a private X server, desktop-file-validate,
# appstreamcli and lintian; apt-get remove --purge must leave no file of the
# package behind, and no package apt brought in for it.
# The per-user release: install.sh and --uninstall as an unprivileged user
# into an empty home and one with files of the user's own in ~/.local; the
# program starts, and the uninstall leaves ~/.local as it found it.
# A part that cannot run here says why and is skipped; a failure exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "test-packages: FAIL: $*" >&2
  exit 1
}
skip() { echo "test-packages: SKIP: $*"; }
pass() { echo "test-packages: ok: $*"; }

if [ "$#" -ge 1 ]; then
  packages=$(cd "$1" && pwd)
else
  mkdir -p "${TESSEL_PACKAGE_BUILD_DIR:-build-packages}"
  packages=$(cd "${TESSEL_PACKAGE_BUILD_DIR:-build-packages}" && pwd)/out
  bash scripts/make-packages.sh ${TESSEL_PACKAGE_KEY:+--key "$TESSEL_PACKAGE_KEY"} "$packages"
fi
deb=$(ls "$packages"/tessel_*.deb 2>/dev/null | head -n 1)
zip=$(ls "$packages"/tessel-*-linux-*.zip 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no tessel_*.deb in $packages"
[ -n "$zip" ] || fail "no tessel-*-linux-*.zip in $packages"

# Everything the unprivileged user runs or reads lives in a folder it can
# reach: the checkout may sit in a folder only its owner may open.
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-packages.XXXXXX")
chmod 0755 "$work"
cleanups=()
cleanup() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/tools"
cp tests/tools/with-xvfb.sh "$work/tools/"
cp "$deb" "$zip" "$work/"
deb="$work/$(basename "$deb")"
zip="$work/$(basename "$zip")"
head -c 6912 /dev/urandom >"$work/picture.scr"
chmod -R a+rX "$work"

# As root the tests run as "nobody", each with a home of its own in $work.
if [ "$(id -u)" -eq 0 ]; then
  user=nobody
  as_user() { runuser -u "$user" -- "$@"; }
else
  user=$(id -un)
  as_user() { "$@"; }
fi
new_home() { # NAME: prints the path of a new, empty home of the user
  mkdir "$work/$1"
  [ "$(id -u)" -ne 0 ] || chown "$user:" "$work/$1"
  echo "$work/$1"
}
# A command as the user with HOME and the XDG folders of that home only.
in_home() { # HOME COMMAND...
  local home=$1
  shift
  as_user env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" USER="$user" LANG=C.UTF-8 \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" "$@"
}

# The window comes up with the file in its title; the program is ended after.
# Runs on a private X server as the user: with-xvfb.sh COMMAND.
window_test_script() {
  cat <<'SCRIPT'
set -u
"$@" >/dev/null 2>&1 &
for _ in $(seq 1 300); do
  window=$(xdotool search --onlyvisible --name '^picture\.scr ' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "${window:-}" ] || { echo "no window showing picture.scr" >&2; exit 1; }
pid=$(xdotool getwindowpid "$window")
readlink "/proc/$pid/exe"
kill "$pid"
SCRIPT
}
printf '%s\n' "$(window_test_script)" >"$work/tools/window-test.sh"
chmod a+rx "$work/tools/window-test.sh"

can_show_windows() {
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null
}

# ---- the .deb ---------------------------------------------------------------

test_deb_contents() {
  local listing
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
  for path in /usr/bin/tessel /usr/bin/tessel-cli /usr/share/applications/tessel.desktop \
    /usr/share/icons/hicolor/scalable/apps/tessel.svg /usr/share/icons/hicolor/48x48/apps/tessel.png \
    /usr/share/icons/hicolor/256x256/apps/tessel.png /usr/share/mime/packages/tessel-mime.xml \
    /usr/share/man/man1/tessel.1.gz /usr/share/man/man1/tessel-cli.1.gz /usr/share/doc/tessel/copyright \
    /usr/share/doc/tessel/changelog.gz /usr/share/metainfo/org.tidewell.tessel.metainfo.xml; do
    grep -qxF "$path" <<<"$listing" || fail "the .deb holds no $path"
  done
  # A distribution package updates through apt: no install helper, no polkit action.
  if grep -E 'polkit|libexec|update-helper' <<<"$listing"; then fail "the .deb holds the self-update's files"; fi
  pass "the .deb holds the programs, desktop files, man pages and documents, and nothing of the self-update"
  if command -v lintian >/dev/null; then
    local tags
    tags=$(lintian --pedantic "$deb" 2>/dev/null || true)
    if grep -q '^E:' <<<"$tags"; then fail "lintian reports errors:
$tags"; fi
    pass "lintian: no error${tags:+ (left: $(tr '\n' ';' <<<"$tags"))}"
  else
    skip "lintian is not installed"
  fi
}

test_deb_installed() {
  local home out version
  home=$(new_home deb-home)
  out=$(in_home "$home" tessel --version) || fail "tessel --version failed"
  # The program writes its version as its title does: one digit after the dot gets a 0 before it.
  version=$(dpkg-deb -f "$deb" Version)
  [[ $version =~ ^[0-9]+\.[0-9]$ ]] && version="${version%.*}.0${version##*.}"
  [ "$out" = "tessel $version" ] || fail "tessel --version says \"$out\", not \"tessel $version\""
  out=$(in_home "$home" tessel-cli info "$work/picture.scr") || fail "tessel-cli info failed: $out"
  grep -q "6912" <<<"$out" || fail "tessel-cli info does not describe the screen: $out"
  pass "as $user: tessel --version and tessel-cli info"
  desktop-file-validate /usr/share/applications/tessel.desktop || fail "desktop-file-validate"
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net /usr/share/metainfo/org.tidewell.tessel.metainfo.xml >/dev/null ||
      fail "appstreamcli validate: $(appstreamcli validate --no-net /usr/share/metainfo/org.tidewell.tessel.metainfo.xml)"
  fi
  pass "desktop-file-validate and appstreamcli validate"

  if ! command -v xdg-mime >/dev/null || ! command -v mimetype >/dev/null; then
    skip "xdg-utils or mimetype (libfile-mimeinfo-perl) is missing: no MIME checks"
    return
  fi
  local kind type handlers
  for kind in scr:application/x-zx-spectrum-screen tap:application/x-spectrum-tap tzx:application/x-spectrum-tzx \
    sna:application/x-spectrum-sna z80:application/x-spectrum-z80; do
    cp "$work/picture.scr" "$work/sample.${kind%%:*}"
    chmod a+r "$work/sample.${kind%%:*}"
    type=$(in_home "$home" xdg-mime query filetype "$work/sample.${kind%%:*}")
    [ "$type" = "${kind#*:}" ] || fail "a .${kind%%:*} file is \"$type\", not ${kind#*:}"
    # Tessel is offered for the kind; it is the default where no other program is.
    handlers=$(sed -n "s|^$type=||p" /usr/share/applications/mimeinfo.cache)
    grep -q '\(^\|;\)tessel\.desktop;' <<<"$handlers" || fail "tessel.desktop is not offered for $type ($handlers)"
    out=$(in_home "$home" xdg-mime query default "$type")
    if [ "$handlers" = "tessel.desktop;" ]; then
      [ "$out" = "tessel.desktop" ] || fail "the default for $type is \"$out\", not tessel.desktop"
    else
      echo "test-packages: note: $type is also opened by ${handlers//tessel.desktop;/} (default here: $out)"
    fi
  done
  pass "xdg-mime: .scr .tap .tzx .sna .z80 are Tessel's kinds and offer tessel.desktop"
  if can_show_windows; then
    out=$(in_home "$home" "$work/tools/with-xvfb.sh" sh "$work/tools/window-test.sh" xdg-open "$work/picture.scr") ||
      fail "xdg-open picture.scr showed no Tessel window"
    [ "$out" = /usr/bin/tessel ] || fail "xdg-open started $out, not /usr/bin/tessel"
    pass "xdg-open picture.scr starts /usr/bin/tessel showing it (Xvfb)"
  else
    skip "Xvfb or xdotool is missing: the window is not started"
  fi
}

test_deb() {
  test_deb_contents
  if [ "$(id -u)" -ne 0 ]; then
    skip "installing the .deb needs root"
    return
  fi
  if dpkg-query -W -f='${Status}' tessel 2>/dev/null | grep -q "installed"; then
    skip "a tessel package is installed on this machine already; it is left alone"
    return
  fi
  local before_packages before_paths
  before_packages=$(dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' | grep ' installed$' | sort)
  # Which of the package's paths exist before it comes: after the purge exactly those may.
  before_paths=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | while read -r p; do
    [ -n "$p" ] && [ -e "$p" ] && echo "$p"
  done || true)
  cleanups+=("apt-get remove --purge -y -q -o DPkg::Lock::Timeout=600 tessel >/dev/null 2>&1")
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "$deb" \
    >"$work/apt-install.log" 2>&1 || fail "apt-get install of the .deb: $(tail -n 20 "$work/apt-install.log")"
  local installed
  installed=$(dpkg -L tessel)
  pass "apt-get install ./$(basename "$deb") ($(grep -c . <<<"$installed") paths)"

  test_deb_installed

  DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q -o DPkg::Lock::Timeout=600 tessel \
    >"$work/apt-remove.log" 2>&1 || fail "apt-get remove --purge tessel: $(tail -n 20 "$work/apt-remove.log")"
  # Packages apt brought in for Tessel go again.
  local after brought
  after=$(dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' | grep ' installed$' | sort)
  brought=$(comm -13 <(echo "$before_packages") <(echo "$after") | awk '{print $1}')
  if [ -n "$brought" ]; then
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q -o DPkg::Lock::Timeout=600 $brought >/dev/null
  fi
  local left=()
  while read -r path; do
    [ -n "$path" ] && [ -e "$path" ] && ! grep -qxF "$path" <<<"$before_paths" && left+=("$path")
  done <<<"$installed"
  ((${#left[@]} == 0)) || fail "apt-get remove --purge left ${left[*]}"
  [ "$(dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' | grep ' installed$' | sort)" = "$before_packages" ] ||
    fail "the installed packages differ from before"
  pass "apt-get remove --purge tessel leaves no file of the package and the machine's packages as they were"
}

# ---- the per-user release ----------------------------------------------------

# Every path below ~/.local with its kind and target, to compare before and after.
local_listing() { # HOME
  [ -d "$1/.local" ] || return 0
  find "$1/.local" -printf '%P %y %l\n' | sort
}

test_user_release_in() { # NAME PREPARE
  local name=$1 prepare=$2 home before out
  home=$(new_home "$name")
  in_home "$home" sh -c "$prepare"
  before=$(local_listing "$home")
  in_home "$home" unzip -q "$zip" -d "$home/unpacked" || fail "unzip of $(basename "$zip")"
  out=$(in_home "$home" sh "$home/unpacked/install.sh") || fail "install.sh failed: $out"
  grep -q "install.sh --uninstall" <<<"$out" || fail "install.sh does not say how to remove it: $out"
  rm -rf "$home/unpacked"
  local program="$home/.local/lib/tessel/tessel"
  for tool in tessel tessel-cli; do
    [ "$(readlink "$home/.local/bin/$tool")" = "$home/.local/lib/tessel/$tool" ] ||
      fail "~/.local/bin/$tool is no link to the program's folder"
  done
  # The update moves every file of a release into the program's folder: ~/.local/bin holds the links alone.
  [ "$(cd "$home/.local/bin" && ls -A | grep -v '^mytool$' | tr '\n' ' ')" = "tessel tessel-cli " ] ||
    fail "~/.local/bin holds more than Tessel's links: $(ls -A "$home/.local/bin")"
  out=$(in_home "$home" "$home/.local/bin/tessel" --version) || fail "the installed tessel does not start"
  in_home "$home" "$home/.local/bin/tessel-cli" info "$work/picture.scr" >/dev/null || fail "the installed tessel-cli fails"
  desktop-file-validate "$home/.local/share/applications/tessel.desktop" || fail "desktop-file-validate of the user's entry"
  grep -qxF "Exec=\"$program\" %f" "$home/.local/share/applications/tessel.desktop" ||
    fail "the user's desktop entry does not name $program"
  if command -v xdg-mime >/dev/null && command -v mimetype >/dev/null; then
    [ "$(in_home "$home" xdg-mime query filetype "$work/picture.scr")" = application/x-zx-spectrum-screen ] ||
      fail "the user's MIME types do not know .scr"
  fi
  if can_show_windows; then
    out=$(in_home "$home" "$work/tools/with-xvfb.sh" sh "$work/tools/window-test.sh" "$home/.local/bin/tessel" \
      "$work/picture.scr") || fail "the per-user tessel showed no window"
    [ "$out" = "$program" ] || fail "the window belongs to $out, not $program"
  fi
  pass "$name: install.sh as $user; the programs start from ~/.local/bin, desktop entry and MIME for this user"

  out=$(in_home "$home" sh "$home/.local/lib/tessel/install.sh" --uninstall) || fail "install.sh --uninstall: $out"
  [ "$(local_listing "$home")" = "$before" ] || fail "the uninstall left ~/.local changed:
$(diff <(echo "$before") <(local_listing "$home"))"
  pass "$name: install.sh --uninstall leaves ~/.local as it was"
}

test_user_release() {
  test_user_release_in user-empty-home ":"
  test_user_release_in user-own-files \
    'mkdir -p ~/.local/bin ~/.local/share/applications && echo "#!/bin/sh" >~/.local/bin/mytool &&
     printf "[Desktop Entry]\nType=Application\nName=Mine\nExec=mytool\n" >~/.local/share/applications/mine.desktop'
  # Another program's tessel in ~/.local/bin is not replaced, and nothing is installed.
  local home before
  home=$(new_home user-foreign-tessel)
  in_home "$home" sh -c 'mkdir -p ~/.local/bin && echo "#!/bin/sh" >~/.local/bin/tessel'
  before=$(local_listing "$home")
  in_home "$home" unzip -q "$zip" -d "$home/unpacked"
  if in_home "$home" sh "$home/unpacked/install.sh" 2>/dev/null; then fail "install.sh replaced a foreign ~/.local/bin/tessel"; fi
  [ "$(local_listing "$home")" = "$before" ] || fail "a refused install.sh changed ~/.local"
  pass "install.sh refuses to replace another program's ~/.local/bin/tessel and changes nothing"
}

test_deb
test_user_release
echo "test-packages: all passed"
