#!/usr/bin/env bash
# Installs what is missing, builds the programs (the test programs, benchmarks
# and fuzz harnesses are ./test.sh's) and starts Zavo: the window when a display
# exists. Without a display (and without arguments) Zavo does its main job
# headless: it renders the sample document to a movie in out/ and prints the
# movie's absolute path last.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
scripts/build zavo_programs
if [[ $# -gt 0 || -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec build/app/zavo "$@"
fi
mkdir -p out
movie="$PWD/out/sample.mp4"
build/app/zavo -r resources/samples/sample.zavoproj -f mp4 -options "MP4 (MPEG4-AAC)" -o "$movie"
echo "$movie"
