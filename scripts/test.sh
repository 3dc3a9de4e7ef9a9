#!/usr/bin/env bash
# Installs what is missing, checks the format, builds (warnings are errors) and runs every test (headless,
# in parallel); then builds the tests again with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder outside the source tree and runs them there. Arguments go to both ctest runs (e.g. -L core, -R tst_tray).
#   VANTYX_ASAN_BUILD_DIR  the sanitizer build folder (default ${TMPDIR:-/tmp}/vantyx-asan-<checkout hash>,
#                          one per checkout, so that ccache finds it again and worktrees do not share it)
#   VANTYX_SANITIZE=all    (the default) every test under the sanitizers
#   VANTYX_SANITIZE=core   only the core library and the core tests (label core) under them: what CI runs
#   VANTYX_SANITIZE=0      skips the sanitizer run
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The code follows .clang-format; a file that does not fails the run before anything is built.
find src tests bench cmake \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run -Werror
scripts/build.sh -DVANTYX_WERROR=ON
export QT_QPA_PLATFORM=offscreen
# One test per core: many of them start rclone processes of their own, and twice as many tests as
# cores made time-outs and port races of the tests themselves more likely than faults of the program.
jobs=$(nproc)
ctest --test-dir "${VANTYX_BUILD_DIR:-build}" -j "$jobs" --output-on-failure --timeout 600 "$@" </dev/null

case "${VANTYX_SANITIZE:-all}" in
  0) exit 0 ;;
  core) targets=(--target vantyx_core_tests) only=(-L '^core$') ;;
  all | 1) targets=() only=() ;;
  *) echo "VANTYX_SANITIZE is all, core or 0" >&2; exit 2 ;;
esac
asan=${VANTYX_ASAN_BUILD_DIR:-${TMPDIR:-/tmp}/vantyx-asan-$(pwd | md5sum | cut -c1-8)}
if [ ! -f "$asan/build.ninja" ]; then
  # The `asan` preset (CMakePresets.json) in a folder of its own: the build a developer gets from
  # `cmake --preset asan`. Warnings are gated by the build above: GCC's instrumentation adds false ones,
  # so no -Werror here.
  launcher=()
  command -v ccache >/dev/null || launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
  cmake --preset asan -B "$asan" "${launcher[@]}"
fi
cmake --build "$asan" -j "$(nproc)" "${targets[@]}"
# The sanitizers' settings and the suppressions come with each test (tests/CMakeLists.txt).
ctest --test-dir "$asan" -j "$jobs" --output-on-failure --timeout 900 "${only[@]}" "$@" </dev/null
