#!/usr/bin/env bash
# Installs what is missing, builds and starts Vantyx. Only the program and what it needs are built (about
# a third of the tree); the folder stays configured with the tests, so scripts/test.sh in the same
# folder builds them later and a folder that already holds them keeps them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
VANTYX_BUILD_TARGET=vantyx scripts/build.sh
exec "${VANTYX_BUILD_DIR:-build}/vantyx" "$@"
