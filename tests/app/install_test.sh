#!/usr/bin/env bash
# cmake --install of the standalone program into a fresh prefix: the program
# with its page, the link, the desktop entry and the icon, and the program
# started through the link finds its page beside its real path.
#   install_test.sh <build dir>
set -eu
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/orrinvale-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" --component app >/dev/null
root=$prefix/.local
fail() { echo "install_test: $1" >&2; exit 1; }
[ -x "$root/lib/orrinvale/orrinvale" ] || fail "no program in lib/orrinvale"
[ -f "$root/lib/orrinvale/Resources/web/index.html" ] || fail "no page beside the program"
[ "$(readlink "$root/bin/orrinvale")" = "../lib/orrinvale/orrinvale" ] || fail "bin/orrinvale is not the link"
grep -qx "Exec=$root/bin/orrinvale" "$root/share/applications/orrinvale.desktop" || fail "the desktop entry starts something else"
grep -qx "Icon=orrinvale" "$root/share/applications/orrinvale.desktop" || fail "the desktop entry names no icon"
[ -f "$root/share/icons/hicolor/scalable/apps/orrinvale.svg" ] || fail "no icon"

"$root/bin/orrinvale" --screenshot "$prefix/shot.png" 2>/dev/null || fail "the program ended with an error"
# A window without its page is one plain colour and compresses to far less
# than the page with its controls.
size=$(stat -c %s "$prefix/shot.png" 2>/dev/null || echo 0)
[ "$size" -gt 80000 ] || fail "the screenshot does not show the page ($size bytes)"
echo "install_test: installed and started through the link"
