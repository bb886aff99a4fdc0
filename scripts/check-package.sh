#!/usr/bin/env bash
# Packaging check: builds the Debian package from a configured build tree
# (default build/ci-release), lists it, and checks what it holds: every
# program, link and shipped plug-in, manuals that render without warnings, a
# valid desktop entry and AppStream metainfo, a completion that parses, and
# a tessane-cli that loads every plug-in from the unpacked tree. lintian must
# report no error.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$(cd "${1:-build/ci-release}" && pwd)"

fail() { echo "check-package: $*" >&2; exit 1; }

rm -f "$build"/tessane_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/tessane_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no tessane_*.deb in $build"
deb="${debs[0]}"

echo "-- contents of $(basename "$deb")"
listing="$(dpkg-deb -c "$deb")"
echo "$listing"
dpkg-deb -f "$deb" Depends

# Shipped plug-ins are the ones made under plugins/.
mapfile -t plugins < <(sed -n 's/^ *tessane_add_plugin(\([A-Za-z0-9_]*\).*/\1/p' plugins/*/CMakeLists.txt)
expected=(
    usr/bin/tessane usr/bin/tessane-cli
    usr/lib/tessane/tessane usr/lib/tessane/tessane-cli usr/lib/tessane/libtessane_platform.so
    usr/lib/tessane/tessane_en.qm
    usr/share/man/man1/tessane.1.gz usr/share/man/man1/tessane-cli.1.gz
    usr/share/bash-completion/completions/tessane-cli
    usr/share/applications/tessane.desktop
    usr/share/metainfo/org.tessane.tessane.metainfo.xml
    usr/share/icons/hicolor/48x48/apps/tessane.png usr/share/icons/hicolor/scalable/apps/tessane.svg
    usr/share/doc/tessane/copyright usr/share/doc/tessane/changelog.gz
)
for plugin in "${plugins[@]}"; do expected+=("usr/lib/tessane/$plugin.cpi"); done
for path in "${expected[@]}"; do
    grep -q -E " \./$path( -> |$)" <<<"$listing" || fail "the package lacks /$path"
done

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"

echo "-- desktop entry, metainfo, manuals, completion"
desktop="$tree/usr/share/applications/tessane.desktop"
desktop-file-validate "$desktop"
exec_program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[ -e "$tree/usr/bin/$exec_program" ] || fail "the menu entry runs $exec_program, which is not in /usr/bin"
appstreamcli validate --no-net "$tree/usr/share/metainfo/org.tessane.tessane.metainfo.xml"
appstreamcli validate-tree --no-net "$tree"
for page in "$tree"/usr/share/man/man1/*.1.gz; do
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    lexgrog "$page"
done
bash -n "$tree/usr/share/bash-completion/completions/tessane-cli"

echo "-- the unpacked tessane-cli finds every plug-in beside itself"
loaded="$("$tree/usr/bin/tessane-cli" plugins)"
for plugin in "${plugins[@]}"; do
    grep -q "/usr/lib/tessane/$plugin.cpi:" <<<"$loaded" || fail "tessane-cli did not load $plugin.cpi: $loaded"
done

echo "-- lintian"
# CPack calls ldconfig for any library below /usr/lib; for the private library
# in /usr/lib/tessane/ that call is useless but harmless.
lintian --fail-on error --suppress-tags maintscript-calls-ldconfig "$deb"
echo "Package check passed: $deb"
