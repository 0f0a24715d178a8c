#!/usr/bin/env bash
# Installs what is missing, builds everything and starts Zavo.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
scripts/build
if [ -x build/app/zavo ]; then
  exec build/app/zavo "$@"
fi
echo "Zavo's libraries are built, but the zavo program itself is not there yet; run ./test.sh to exercise them."
