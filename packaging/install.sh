#!/bin/sh
# Installs Tessel for this user only, without root, from the folder this
# script was unpacked into (the release ZIP):
#   sh install.sh               installs or reinstalls
#   sh install.sh --uninstall   removes everything install.sh put in place
#
# The programs live in ~/.local/lib/tessel, with links to them in ~/.local/bin.
# The program's folder is the one the self-update replaces files in: it moves
# every file of a release there, so it must never be ~/.local/bin. The user
# owns it, so an update needs no password. The desktop entry, the icon and the
# MIME types go below ${XDG_DATA_HOME:-~/.local/share}, for this user only.
set -eu

fail() {
  echo "install.sh: $*" >&2
  exit 1
}

case ${HOME:-} in
  /*) ;;
  *) fail "HOME is not an absolute path" ;;
esac
# Root's files in a user's ~/.local (sudo may keep HOME) would stop that
# user's updates; for every user of the machine there is the .deb.
[ "$(id -u)" -ne 0 ] || fail "run it as the user it is for, not as root"
program_dir=$HOME/.local/lib/tessel
bin_dir=$HOME/.local/bin
data_dir=${XDG_DATA_HOME:-$HOME/.local/share}
# Folders this install made, one a line, so that the uninstall removes them
# again and no folder the user had before.
record=$program_dir/.installed-folders
made_caches=$program_dir/.installed-caches
files="tessel tessel-cli install.sh tessel.desktop tessel.svg tessel-mime.xml"
programs="tessel tessel-cli"

# A link of ours: one that points at our program's folder.
is_our_link() {
  [ -L "$1" ] && [ "$(readlink "$1")" = "$program_dir/$(basename "$1")" ]
}

refresh_databases() {
  if command -v update-mime-database >/dev/null 2>&1 && [ -d "$data_dir/mime/packages" ]; then
    update-mime-database "$data_dir/mime" >/dev/null 2>&1 || true
  fi
  if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$data_dir/applications" ]; then
    update-desktop-database "$data_dir/applications" >/dev/null 2>&1 || true
  fi
}

# make_folder FOLDER: makes FOLDER and any parents missing, noting each one made.
make_folder() {
  [ -d "$1" ] && return 0
  make_folder "$(dirname "$1")"
  mkdir "$1"
  made_folders="$made_folders$1
"
}

# A file put in place whole: copied beside its target, then renamed over it.
place() { # MODE SOURCE TARGET
  cp "$2" "$3.new.$$"
  chmod "$1" "$3.new.$$"
  mv -f "$3.new.$$" "$3"
}

# The desktop entry names the program by its path: ~/.local/bin is on PATH
# for a login shell on many systems, but not for every desktop session.
write_desktop_entry() { # SOURCE TARGET
  case $program_dir in
    *[\"\`\$\\]* | *"
"*) fail "cannot name $program_dir in a desktop entry (it holds a quote, \$, \\ or a line break)" ;;
  esac
  sed -e "s|^Exec=tessel |Exec=\"$program_dir/tessel\" |" -e "s|^TryExec=tessel\$|TryExec=$program_dir/tessel|" \
    "$1" >"$2.new.$$"
  chmod 0644 "$2.new.$$"
  mv -f "$2.new.$$" "$2"
}

install_tessel() {
  source_dir=$(cd "$(dirname "$0")" && pwd -P)
  for name in $files; do
    [ -f "$source_dir/$name" ] || fail "$source_dir/$name is missing: unpack the whole release ZIP and run its install.sh"
  done
  # Nothing is changed while another program holds one of our names.
  for name in $programs; do
    if [ -e "$bin_dir/$name" ] || [ -L "$bin_dir/$name" ]; then
      is_our_link "$bin_dir/$name" || fail "$bin_dir/$name exists and is not Tessel's link; remove it first"
    fi
  done

  made_folders=""
  [ -f "$record" ] && made_folders=$(cat "$record")
  [ -z "$made_folders" ] || made_folders="$made_folders
"
  for folder in "$program_dir" "$bin_dir" "$data_dir/applications" "$data_dir/icons/hicolor/scalable/apps" \
    "$data_dir/mime/packages"; do
    make_folder "$folder"
  done
  printf '%s' "$made_folders" >"$record"

  # Run again from the program's folder (after an update), the files are there already.
  if [ "$source_dir" != "$(cd "$program_dir" && pwd -P)" ]; then
    for name in $files; do
      case $name in
        tessel | tessel-cli | install.sh) place 0755 "$source_dir/$name" "$program_dir/$name" ;;
        *) place 0644 "$source_dir/$name" "$program_dir/$name" ;;
      esac
    done
  fi
  for name in $programs; do
    ln -sfn "$program_dir/$name" "$bin_dir/$name"
  done
  write_desktop_entry "$program_dir/tessel.desktop" "$data_dir/applications/tessel.desktop"
  place 0644 "$program_dir/tessel.svg" "$data_dir/icons/hicolor/scalable/apps/tessel.svg"
  place 0644 "$program_dir/tessel-mime.xml" "$data_dir/mime/packages/tessel-mime.xml"
  # update-desktop-database makes this cache where there was none; the uninstall takes it again.
  cache=$data_dir/applications/mimeinfo.cache
  if [ ! -e "$cache" ] && ! grep -qxF "$cache" "$made_caches" 2>/dev/null; then echo "$cache" >>"$made_caches"; fi
  refresh_databases

  echo "Tessel is installed for $(id -un): $bin_dir/tessel and $bin_dir/tessel-cli"
  echo "(the programs are in $program_dir, where they update themselves)."
  case ":$PATH:" in
    *":$bin_dir:"*) ;;
    *) echo "$bin_dir is not on your PATH; add it to start tessel by its name." ;;
  esac
  echo "To remove it:  sh $program_dir/install.sh --uninstall"
}

made_by_us() { printf '%s' "$made_folders" | grep -qxF "$1"; }

# Whether no file of FOLDER matches PATTERN.
none_in() { # FOLDER PATTERN
  for file in "$1"/$2; do
    [ -e "$file" ] && return 1
  done
  return 0
}

uninstall_tessel() {
  made_folders=""
  [ -f "$record" ] && made_folders=$(cat "$record")
  for name in $programs; do
    if is_our_link "$bin_dir/$name"; then rm -f "$bin_dir/$name"; fi
  done
  rm -f "$data_dir/applications/tessel.desktop" "$data_dir/icons/hicolor/scalable/apps/tessel.svg" \
    "$data_dir/mime/packages/tessel-mime.xml"
  refresh_databases
  # The caches the databases keep in folders this install made, once they index nothing.
  if made_by_us "$data_dir/mime" && none_in "$data_dir/mime/packages" "*"; then rm -rf "$data_dir/mime"; fi
  cache=$data_dir/applications/mimeinfo.cache
  if grep -qxF "$cache" "$made_caches" 2>/dev/null && ! grep -q = "$cache" 2>/dev/null; then rm -f "$cache"; fi
  rm -rf "$program_dir"
  # Innermost first: the record lists each folder after its parent.
  printf '%s' "$made_folders" | sed '1!G;h;$!d' | while IFS= read -r folder; do
    if [ -n "$folder" ]; then rmdir "$folder" 2>/dev/null || true; fi
  done
  echo "Tessel is removed for $(id -un). Its settings stay in ${XDG_CONFIG_HOME:-$HOME/.config}/Tidewell/tessel.conf."
}

case "${1:-}" in
  "") install_tessel ;;
  --uninstall) uninstall_tessel ;;
  *)
    echo "usage: sh install.sh [--uninstall]" >&2
    exit 2
    ;;
esac
