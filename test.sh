#!/usr/bin/env bash
# Installs what is missing, builds everything (the programs, the test programs, benchmarks and
# fuzz harnesses) and runs every test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
build_start=$SECONDS
scripts/build
build_seconds=$((SECONDS - build_start))

# Tests see a stable, private environment: C numbers, UTC, a fresh home and runtime folder.
scratch=$(mktemp -d)
test_start=$SECONDS
# The phases' times close the output, whatever the tests' outcome.
finish() {
  local tests=$((SECONDS - test_start))
  printf 'test.sh: build %dm%02ds, tests %dm%02ds\n' $((build_seconds / 60)) $((build_seconds % 60)) \
    $((tests / 60)) $((tests % 60))
  rm -rf "$scratch"
}
trap finish EXIT
mkdir -m 0700 "$scratch/home" "$scratch/runtime"
export LANG=C.UTF-8 TZ=UTC HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
export LIBGL_ALWAYS_SOFTWARE=1
# Only the DejaVu fonts, so that text measures and draws the same on every machine.
cat > "$scratch/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$scratch/fontconfig</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE="$scratch/fonts.conf"
unset LC_ALL
# Every test has its own time-out; --timeout is the fallback for one added without.
ctest --test-dir build --output-on-failure --timeout 300 --parallel "${ZAVO_JOBS:-$(nproc)}" "$@"
