#!/usr/bin/env bash
# Installs what is missing, builds and starts Vantyx.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec "${VANTYX_BUILD_DIR:-build}/vantyx" "$@"
