#!/usr/bin/env bash
# Installs what is missing, builds everything and starts Zavo: the window when a
# display exists, otherwise the program runs headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
scripts/build
exec build/app/zavo "$@"
