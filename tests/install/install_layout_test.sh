#!/usr/bin/env bash
# cmake --install of every component, one at a time, in one layout:
#   per-user  the prefix is the home folder: ~/.vst3, ~/.clap, ~/.local
#   system    a packager's --prefix /usr with DESTDIR: /usr/lib/vst3,
#             /usr/lib/clap, /usr/lib/orrinvale, /usr/bin, /usr/share
# Each component lands where hosts and desktops look and nowhere else, works
# from there (the plug-ins' editors draw with the installed helper and page,
# the program started through its link shows its page), and its install
# manifest removes all of it. A whole install is the union of the three.
#   install_layout_test.sh <build dir> <layout> <clap editor test> <vst3 editor test> <moduleinfotool>
set -eu
build=$1 layout=$2 clap_editor_test=$3 vst3_editor_test=$4 moduleinfotool=$5

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orrinvale-install.XXXXXX")
# The build tree's manifests describe the user's own installs; the installs
# here overwrite them, so they are put back at the end.
mkdir "$scratch/saved-manifests"
for manifest in "$build"/install_manifest*.txt; do
  [ -e "$manifest" ] && mv "$manifest" "$scratch/saved-manifests/"
done
restore() {
  rm -f "$build"/install_manifest*.txt
  for manifest in "$scratch"/saved-manifests/*; do
    [ -e "$manifest" ] && mv "$manifest" "$build/"
  done
  rm -rf "$scratch"
}
trap restore EXIT

case "$layout" in
  per-user)
    prefix="$scratch/home" destdir="" install_home="$scratch/home"
    vst3_dir=.vst3 clap_dir=.clap/Orrinvale program_dir=.local/lib/orrinvale bin_dir=.local/bin data_dir=.local/share ;;
  system)
    prefix=/usr destdir="$scratch/stage" install_home=$HOME
    vst3_dir=lib/vst3 clap_dir=lib/clap/Orrinvale program_dir=lib/orrinvale bin_dir=bin data_dir=share ;;
  *) echo "install_layout_test: unknown layout $layout" >&2; exit 2 ;;
esac
root="$destdir$prefix"
mkdir -p "$root"

fail() { echo "install_layout_test ($layout): $1" >&2; exit 1; }

install_component() {
  HOME="$install_home" DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" "$@" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "cmake --install $* failed"; }
}

# Every file and link below the root, relative to the prefix.
installed_files() {
  (cd "$root" && find . \( -type f -o -type l \) -printf '%P\n' | sort)
}

# What the README says removes an install; the manifest names the files
# without DESTDIR.
remove_through() {
  sed "s|^|$destdir|" "$1" | xargs -d '\n' rm -f
}

# Installs one component, checks that nothing lands outside its folders,
# runs its checks, then removes it through its manifest.
check_component() {
  local component=$1 check=$2
  shift 2
  install_component --component "$component"
  local file folder inside
  while read -r file; do
    inside=0
    for folder in "$@"; do
      case "$file" in "$folder"/*|"$folder") inside=1 ;; esac
    done
    [ "$inside" = 1 ] || fail "component $component installed $file"
  done < <(installed_files)
  installed_files >"$scratch/files-$component"
  "$check"
  remove_through "$build/install_manifest_$component.txt"
  [ -z "$(installed_files)" ] || fail "removing $component through its manifest left $(installed_files | head -n 3)"
}

# A plug-in module with the page and the editor helper it looks for beside it.
check_module_folder() {
  local folder=$1 module=$2
  [ -f "$folder/$module" ] || fail "no $module in ${folder#"$root"/}"
  [ -f "$folder/Resources/web/index.html" ] || fail "no page beside $module"
  [ -x "$folder/orrinvale-webhost" ] || fail "no editor helper beside $module"
}

# Runs an editor test on the installed module its variable names:
#   editor_shows_page <module> <VARIABLE=path> <test> [arguments]
editor_shows_page() {
  local module=$1
  shift
  env "$@" >"$scratch/editor.log" 2>&1 ||
    { cat "$scratch/editor.log" >&2; fail "the installed $module's editor does not show its page"; }
}

check_vst3() {
  local bundle="$root/$vst3_dir/Orrinvale.vst3"
  check_module_folder "$bundle/Contents/x86_64-linux" Orrinvale.so
  [ -f "$bundle/Contents/Resources/moduleinfo.json" ] || fail "the installed bundle lacks its moduleinfo.json"
  "$moduleinfotool" -validate -path "$bundle" -infopath "$bundle/Contents/Resources/moduleinfo.json" >/dev/null ||
    fail "moduleinfotool rejects the installed bundle"
  editor_shows_page Orrinvale.vst3 ORRINVALE_TEST_VST3_BUNDLE="$bundle" "$vst3_editor_test" \
    --gtest_filter=Vst3Editor.ThePageLoadsInTheHostsWindowAndDrawsThere
}

check_clap() {
  local folder="$root/$clap_dir"
  check_module_folder "$folder" Orrinvale.clap
  editor_shows_page Orrinvale.clap ORRINVALE_TEST_CLAP_MODULE="$folder/Orrinvale.clap" "$clap_editor_test"
}

check_app() {
  local entry="$root/$data_dir/applications/orrinvale.desktop"
  [ -x "$root/$program_dir/orrinvale" ] || fail "no program in $program_dir"
  [ -f "$root/$program_dir/Resources/web/index.html" ] || fail "no page beside the program"
  [ -L "$root/$bin_dir/orrinvale" ] || fail "$bin_dir/orrinvale is not a link"
  [ "$(readlink -f "$root/$bin_dir/orrinvale")" = "$(readlink -f "$root/$program_dir/orrinvale")" ] ||
    fail "$bin_dir/orrinvale does not lead to the program"
  [ -f "$entry" ] || fail "no desktop entry"
  # Exec names the link where it is once installed, without DESTDIR.
  local exec icon
  exec=$(sed -n 's/^Exec=//p' "$entry")
  [ "$exec" = "$prefix/$bin_dir/orrinvale" ] || fail "the desktop entry starts $exec"
  [ -x "$destdir$exec" ] || fail "the desktop entry's Exec does not resolve"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$root/$data_dir/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is not installed"

  "$destdir$exec" --screenshot "$scratch/shot.png" 2>/dev/null || fail "the program ended with an error"
  # A window without its page is one plain colour and compresses to far
  # less than the page with its controls.
  local size
  size=$(stat -c %s "$scratch/shot.png" 2>/dev/null || echo 0)
  [ "$size" -gt 80000 ] || fail "the screenshot does not show the page ($size bytes)"
}

check_component vst3 check_vst3 "$vst3_dir/Orrinvale.vst3"
check_component clap check_clap "$clap_dir"
check_component app check_app "$program_dir" "$bin_dir/orrinvale" "$data_dir/applications/orrinvale.desktop" \
  "$data_dir/icons/hicolor/scalable/apps/orrinvale.svg"

install_component
installed_files >"$scratch/files-all"
sort "$scratch"/files-vst3 "$scratch"/files-clap "$scratch"/files-app | diff - "$scratch/files-all" >&2 ||
  fail "a whole install is not the three components"
remove_through "$build/install_manifest.txt"
[ -z "$(installed_files)" ] || fail "removing the whole install through its manifest left files"
echo "install_layout_test ($layout): every component installed, worked and was removed"
