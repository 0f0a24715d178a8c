#!/usr/bin/env bash
# Installs the build into a staging folder as a package would, checks the desktop files
# with the freedesktop validators, runs the installed program, and builds the Debian
# package to check that it carries exactly the staged files and that lintian finds
# nothing to warn of.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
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
# Debian's own checks of a package: no error and no warning.
lintian --tag-display-limit 0 --fail-on error,warning "$deb" || fail "lintian finds fault with the package"
echo "package test passed"
