#!/usr/bin/env bash
# Installs the build into a staging folder as a package would, checks the desktop files
# with the freedesktop validators, runs the installed program, and builds the Debian
# package to check that it carries exactly the staged files and that lintian finds
# nothing to warn of.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
. "$source/tests/packaging/readme_blocks.sh"
scratch=$(mktemp -d)
# The installs below rewrite the build's list of installed files, which the
# README's uninstall reads: the user's own list comes back at the end.
manifest=$build/install_manifest.txt
[[ -f $manifest ]] && cp "$manifest" "$scratch/manifest.saved"
restore() {
  if [[ -f $scratch/manifest.saved ]]; then cp "$scratch/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$scratch"
}
trap restore EXIT
stage=$scratch/stage
prefix=/usr

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
root=$stage$prefix

expected=(
  bin/zavo
  bin/zavo-thumbnailer
  lib/x86_64-linux-gnu/zavo/ZavoQuickLookPlugin.so
  share/applications/example.zavo.Zavo.desktop
  share/metainfo/example.zavo.Zavo.metainfo.xml
  share/doc/zavo/copyright
  share/doc/zavo/changelog.Debian.gz
  share/man/man1/zavo.1.gz
  share/man/man1/zavo-thumbnailer.1.gz
  share/mime/packages/zavo.xml
  share/thumbnailers/zavo.thumbnailer
  share/icons/hicolor/scalable/apps/zavo.svg
  share/zavo/samples/sample.zavoproj
  share/zavo/Support/Scripts/Tool/_tool_list.txt
  share/zavo/manual/index.html
  share/zavo/manual/images/main-window.png
)
for size in 16 24 32 48 64 128 256 512; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/zavo.png")
  for type in document project legacy-document; do
    expected+=("share/icons/hicolor/${size}x${size}/mimetypes/application-x-zavo-$type.png")
  done
done
for file in "${expected[@]}"; do
  [[ -f $root/$file ]] || fail "the installed tree lacks $file"
done
# A developer tool stays out of the installed tree.
[[ ! -e $root/bin/zavo-luatest && ! -e $root/bin/zavo-librarytool ]] || fail "a developer tool was installed"

desktop=$root/share/applications/example.zavo.Zavo.desktop
desktop-file-validate "$desktop"
# One main category, and the desktop file named after the AppStream id.
main=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
       grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
[[ $main == 1 ]] || fail "the desktop entry names $main main categories"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$root/share/metainfo/example.zavo.Zavo.metainfo.xml")
[[ -f $root/share/applications/$id.desktop ]] || fail "no desktop file is named after the AppStream id $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/share/metainfo/example.zavo.Zavo.metainfo.xml" \
  || fail "the AppStream description launches another desktop file"
appstreamcli validate --no-net "$root/share/metainfo/example.zavo.Zavo.metainfo.xml" >/dev/null \
  || fail "appstreamcli refuses the metainfo file"
# Every document type the desktop entry opens is one the MIME definitions declare.
mimetypes=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d')
for type in $mimetypes; do
  grep -q "type=\"$type\"" "$root/share/mime/packages/zavo.xml" || fail "$type is not defined"
  [[ -f $root/share/icons/hicolor/scalable/mimetypes/${type//\//-}.svg ]] || fail "$type has no icon"
done
# The AppStream description names the desktop entry's document types, its maker and its pages.
metainfo=$root/share/metainfo/example.zavo.Zavo.metainfo.xml
provided=$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$metainfo" | sort)
[[ $provided == "$(sort <<<"$mimetypes")" ]] || fail "AppStream provides $provided, the desktop entry opens $mimetypes"
grep -q '<developer_name>[^<]' "$metainfo" || fail "AppStream names no developer"
for url in homepage help bugtracker; do
  grep -q "<url type=\"$url\">https://" "$metainfo" || fail "AppStream has no $url address"
done
grep -qx 'TryExec=zavo' "$desktop" || fail "the desktop entry has no TryExec"
# A document's icon is a page that carries the program's mark, not the program's own icon.
for size in 48 256; do
  icons=$root/share/icons/hicolor/${size}x${size}
  ! cmp -s "$icons/apps/zavo.png" "$icons/mimetypes/application-x-zavo-document.png" \
    || fail "the documents wear the program's icon at $size pixels"
done
rsvg-convert -w 128 -h 128 "$root/share/icons/hicolor/scalable/mimetypes/application-x-zavo-project.svg" \
  -o "$scratch/document.png"
rmse=$({ /usr/bin/compare -metric RMSE "$scratch/document.png" \
        "$root/share/icons/hicolor/128x128/mimetypes/application-x-zavo-project.png" null: 2>&1 || true; } |
       sed 's/.*(\(.*\))/\1/')
python3 -c "import sys; sys.exit(0 if float('$rmse') < 0.02 else 1)" || fail "the scalable document icon differs (RMSE $rmse)"

# The scalable icon is the drawn one (compare answers 1 when the pictures differ at all).
rsvg-convert -w 128 -h 128 "$root/share/icons/hicolor/scalable/apps/zavo.svg" -o "$scratch/svg.png"
rmse=$({ /usr/bin/compare -metric RMSE "$scratch/svg.png" "$root/share/icons/hicolor/128x128/apps/zavo.png" null: 2>&1 \
        || true; } | sed 's/.*(\(.*\))/\1/')
python3 -c "import sys; sys.exit(0 if float('$rmse') < 0.02 else 1)" || fail "the scalable icon differs (RMSE $rmse)"

# The installed program finds its resources beside itself and does its headless job.
export HOME=$scratch/home
mkdir -m 0700 "$HOME"
unset DISPLAY WAYLAND_DISPLAY ZAVO_RESOURCES
info=$("$root/bin/zavo" -info)
grep -q '^Version: ' <<<"$info" || fail "zavo -info printed no version"
version=$(sed -n 's/^Version: //p' <<<"$info")
# The manual pages are the programs' own usage texts.
for option in -rendermutedchannels -ff-convert -batchexport --version; do
  zcat "$root/share/man/man1/zavo.1.gz" | grep -q -- "${option//-/\\\\-}" || fail "the manual page lacks $option"
done
zcat "$root/share/man/man1/zavo-thumbnailer.1.gz" | grep -q -- '\\-\\-preview' || fail "the thumbnailer's page lacks --preview"
# The pages read well at any width: groff has nothing to say, the sections are
# the usual ones, and each example starts a line of its own.
for page in zavo zavo-thumbnailer; do
  file=$root/share/man/man1/$page.1.gz
  warnings=$(zcat "$file" | groff -man -ww -z -Tutf8 2>&1)
  [[ -z $warnings ]] || fail "groff warns of $page.1: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION '"EXIT STATUS"' EXAMPLES '"SEE ALSO"'; do
    zcat "$file" | grep -qx "\.SH $section" || fail "$page.1 has no section $section"
  done
  for width in 60 80 120; do
    text=$(MANWIDTH=$width man -l "$file" 2>&1)
    examples=$(sed -n '/^EXAMPLES/,/^SEE ALSO/p' <<<"$text" | grep -c '^ *\$ ' || true)
    [[ $examples -ge 2 ]] || fail "$page.1 at $width columns shows $examples examples on lines of their own"
  done
done
zcat "$root/share/man/man1/zavo.1.gz" | grep -qx '\.SH ENVIRONMENT' || fail "zavo.1 has no ENVIRONMENT"
for variable in DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME; do
  MANWIDTH=80 man -l "$root/share/man/man1/zavo.1.gz" | sed -n '/^ENVIRONMENT/,/^FILES/p' | grep -q "$variable" \
    || fail "zavo.1 names no $variable"
done
zcat "$root/share/man/man1/zavo.1.gz" | grep -q 'zavo\\-thumbnailer (1)' || fail "zavo.1 does not refer to zavo-thumbnailer(1)"
"$root/bin/zavo" -r "$root/share/zavo/samples/sample.zavoproj" -q -f png -start 1 -end 1 -o "$scratch/installed.png"
"$build/app/zavo" -r "$source/resources/samples/sample.zavoproj" -q -f png -start 1 -end 1 -o "$scratch/built.png"
cmp -s "$scratch"/installed_*.png "$scratch"/built_*.png || fail "the installed program renders the sample differently"

# The package holds exactly the staged files, under the same prefix.
(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/zavo_*_amd64.deb)
dpkg-deb -x "$deb" "$scratch/unpacked"
list() { (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | sort; }
list "$stage" > "$scratch/staged"
list "$scratch/unpacked" > "$scratch/packaged"
diff -u "$scratch/staged" "$scratch/packaged" || fail "the package and the staged tree differ"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "the package names no Qt dependency"
# The movie libraries are opened, not linked: the package must still bring them.
for library in libavformat libswscale; do
  grep -Eq "\b$library[0-9]+\b" <<<"$depends" || fail "the package names no $library dependency"
done
# The package, the program and the AppStream release carry the same version.
packaged=$(dpkg-deb -f "$deb" Version)
[[ ${packaged%-*} == "$version" ]] || fail "the package is $packaged, the program $version"
grep -q "<release version=\"$version\"" "$root/share/metainfo/example.zavo.Zavo.metainfo.xml" \
  || fail "the AppStream description names no release $version"
grep -q 'qt6-wayland' <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "the package does not recommend qt6-wayland"
# Debian's own checks of a package: no error and no warning.
lintian --tag-display-limit 0 --fail-on error,warning "$deb" || fail "lintian finds fault with the package"

# The README's install to /usr/local, its database updates and its uninstall,
# run as they stand on a staged /usr/local that starts as Debian's.
local_root=$scratch/local
skeleton=(bin etc games include lib sbin share share/man src)
for folder in "${skeleton[@]}"; do mkdir -p "$local_root/usr/local/$folder"; done
ln -s share/man "$local_root/usr/local/man"
staged() { sed -e 's/^sudo //; s/| sudo /| /; s/|| sudo /|| /' -e "s|/usr/local|$local_root/usr/local|g" -e "s| build| $build|g"; }
install_recipe=$(readme_block "$source/README.md" "## Installing" | sed -n '1p' | staged)
databases=$(readme_block "$source/README.md" "do it by hand:" | staged)
uninstall=$(readme_block "$source/README.md" "To uninstall," | staged)
[[ $install_recipe == "cmake --install $build --prefix $local_root/usr/local"* ]] \
  || fail "the README installs otherwise: $install_recipe"
bash -euo pipefail -c "$install_recipe" >/dev/null
bash -euo pipefail -c "$databases" >/dev/null 2>&1 || fail "the README's database updates failed"
# The desktop, looking only at the staged /usr/local, opens Zavo's documents with Zavo.
export XDG_DATA_DIRS=$local_root/usr/local/share XDG_DATA_HOME=$scratch/nobody XDG_CONFIG_HOME=$scratch/nobody
unset XDG_CURRENT_DESKTOP
for type in $mimetypes; do
  [[ $(xdg-mime query default "$type") == example.zavo.Zavo.desktop ]] || fail "the desktop does not open $type with Zavo"
done
bash -euo pipefail -c "$uninstall" >/dev/null 2>&1 || fail "the README's uninstall failed"
for type in $mimetypes; do
  [[ -z $(xdg-mime query default "$type") ]] || fail "the desktop still opens $type with $(xdg-mime query default "$type")"
done
left=$(cd "$local_root/usr/local" && find . -mindepth 1 | sed 's|^\./||' | sort)
expected_left=$(printf '%s\n' "${skeleton[@]}" man | sort)
[[ $left == "$expected_left" ]] || fail "the uninstall left: $(comm -23 <(echo "$left") <(echo "$expected_left") | tr '\n' ' ')"
echo "package test passed"
