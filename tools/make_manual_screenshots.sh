#!/bin/bash
# Makes the user manual's screenshots from the real program: starts the built
# `zavo` on an X server with a window manager, opens the sample document in a
# fresh home, and captures the main window with ImageMagick's `import`.
#   tools/make_manual_screenshots.sh BUILD_DIR [OUT_DIR]
# OUT_DIR defaults to resources/manual/images. Run it under xvfb-run:
#   xvfb-run -a -s "-screen 0 1280x800x24" tests/Shared/PF/ui/realinput/with_openbox.sh \
#       tools/make_manual_screenshots.sh build
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
program=$(cd "$1" && pwd)/app/zavo
out=${2:-$source_dir/resources/manual/images}
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }
[[ -n ${DISPLAY:-} ]] || { echo "needs an X display" >&2; exit 1; }
mkdir -p "$out"
scratch=$(mktemp -d)
child=
cleanup() {
  [[ -n $child ]] && kill "$child" 2>/dev/null && wait "$child" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# A first start without questions (no welcome window, no content folder copy)
# and without the floating library window over the canvas: the factory
# resources, with those settings added to their defaults.
resources=$scratch/resources
mkdir -p "$resources/Support" "$scratch/home" "$scratch/data" "$scratch/run"
chmod 700 "$scratch/run"
for entry in "$source_dir"/resources/*; do
  [[ $(basename "$entry") == Support ]] || ln -s "$entry" "$resources/"
done
for entry in "$source_dir"/resources/Support/*; do
  [[ $(basename "$entry") == Zavo0.default.settings ]] || ln -s "$entry" "$resources/Support/"
done
{
  grep -v '^"PF_Message_end"' "$source_dir/resources/Support/Zavo0.default.settings"
  printf '"%s"\t"FALSE"\n' WelcomeScreen AskToCopyAppFiles LibraryDockingView_Open
  printf '"ZavoVersion"\t"20200101"\n"PF_Message_end"\t"TRUE"\n'
} >"$resources/Support/Zavo0.default.settings"
cp -r "$source_dir/resources/samples" "$scratch/samples"

HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch/run \
  ZAVO_RESOURCES=$resources ZAVO_DESKTOP_LOG=$scratch/desktop.log QT_QPA_PLATFORM=xcb \
  "$program" "$scratch/samples/sample.zavoproj" >"$scratch/out.txt" 2>&1 &
child=$!

# The main window carries the document's name in its title.
window=
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name 'sample.*Zavo$' 2>/dev/null | head -n1 || true)
  [[ -n $window ]] && break
  kill -0 "$child" 2>/dev/null || { cat "$scratch/out.txt" >&2; exit 1; }
  sleep 0.1
done
[[ -n $window ]] || { echo "the main window did not show" >&2; cat "$scratch/out.txt" >&2; exit 1; }
xdotool windowsize "$window" 1200 760 windowmove "$window" 0 0
# Lets the canvas and the panels draw at their new size.
sleep 3
import -window "$window" "$out/main-window.png"
echo "$out/main-window.png"
