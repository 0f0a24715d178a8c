#!/usr/bin/env bash
# Installs the build into a staging folder as a package would, checks the desktop files
# with the freedesktop validators, runs the installed program, and builds the Debian
# package to check that it carries exactly the staged files.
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
  lib/zavo/ZavoQuickLookPlugin.so
  share/applications/zavo.desktop
  share/metainfo/example.zavo.Zavo.metainfo.xml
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
done
for file in "${expected[@]}"; do
  [[ -f $root/$file ]] || fail "the installed tree lacks $file"
done
# A developer tool stays out of the installed tree.
[[ ! -e $root/bin/zavo-luatest && ! -e $root/bin/zavo-librarytool ]] || fail "a developer tool was installed"

desktop-file-validate "$root/share/applications/zavo.desktop"
appstreamcli validate --no-net "$root/share/metainfo/example.zavo.Zavo.metainfo.xml" >/dev/null \
  || fail "appstreamcli refuses the metainfo file"
# Every document type the desktop entry opens is one the MIME definitions declare.
mimetypes=$(sed -n 's/^MimeType=//p' "$root/share/applications/zavo.desktop" | tr ';' '\n' | sed '/^$/d')
for type in $mimetypes; do
  grep -q "type=\"$type\"" "$root/share/mime/packages/zavo.xml" || fail "$type is not defined"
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
grep -q 'libqt6widgets6' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "the package names no Qt dependency"
echo "package test passed"
