#!/usr/bin/env bash
# Configures once and builds into build/ (ccache when present). Arguments are CMake cache settings
# (e.g. -DVANTYX_WERROR=ON); given to a folder already configured, they are applied before the build.
# VANTYX_BUILD_TARGET names the targets to build (space-separated; default: everything, the tests and
# benchmarks included).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VANTYX_BUILD_DIR:-build}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VANTYX_BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" "$@"
elif [ $# -gt 0 ]; then
  cmake -S . -B "$build" "$@"
fi
targets=()
for t in ${VANTYX_BUILD_TARGET:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
