#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (headless, in parallel).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(( $(nproc) * 2 ))
ctest --test-dir "${VANTYX_BUILD_DIR:-build}" -j "$jobs" --output-on-failure --timeout 600 "$@" </dev/null
