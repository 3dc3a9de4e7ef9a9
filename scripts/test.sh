#!/usr/bin/env bash
# Installs what is missing, checks the format, builds (warnings are errors), installs the build into a
# staging folder (validating its desktop entry and AppStream metadata) and builds the Debian package, then
# runs every test (headless, in parallel), once against Debian 12's rclone (/usr/bin/rclone, 1.60.1) and
# once against the current one that scripts/setup.sh keeps in its cache folder (1.75.2); meanwhile builds
# the tests again with AddressSanitizer and UndefinedBehaviorSanitizer in a folder outside the source tree,
# and runs them there after the suites, against Debian's rclone. The tests and the program take the first rclone on PATH, so
# each run puts its rclone's folder first. Arguments go to every ctest run (e.g. -L core, -R tst_tray).
#   VANTYX_RCLONE_CURRENT=0 leaves out the run against the current rclone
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
# Line tables only (-g1) for the tested build: backtraces and crash reports keep their file
# and line, and each file compiles in some 20 % less time (a 16 s test file in 12.7 s, measured with GCC 12)
# into an object a fifth the size, which lld then links sooner. -O2 stays: some warnings need it.
# Precompiled headers: the whole tree built cold on three cores in 14 min 23 s with them against 18 min 11 s
# without (42 against 54 minutes of CPU, side by side). They hide a forgotten include of a Qt or standard
# header, which the default build and the sanitizer build below, both without them, still show.
scripts/build.sh -DVANTYX_WERROR=ON -DVANTYX_PCH=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
build=${VANTYX_BUILD_DIR:-build}
# The install, from the build above (nothing is built again): staged into a DESTDIR with the prefix the
# Debian package uses, its desktop entry and AppStream metadata validated, then the package built.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >"$stage/install.log" ||
  { cat "$stage/install.log" >&2; exit 1; }
desktop-file-validate "$stage"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$stage"/root/usr/share/metainfo/*.metainfo.xml
(cd "$build" && cpack -G DEB -B "$stage/package" >"$stage/cpack.log" 2>&1) || { cat "$stage/cpack.log" >&2; exit 1; }
echo "test: the staged install validates and packages as $(basename "$stage"/package/*.deb)"
export QT_QPA_PLATFORM=offscreen
# One test per core: many of them start rclone processes of their own, and twice as many tests as
# cores made time-outs and port races of the tests themselves more likely than faults of the program.
# The cores are counted out as ctest's resources (tests/CMakeLists.txt): each test takes one, except
# those labelled `waits`, which sit for minutes on a server that is gone and run beside the others.
jobs=$(nproc)
spec="$stage/resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": %d}]}]}\n' "$jobs" >"$spec"
waiting=$(ctest --test-dir "$build" -N -L '^waits$' | sed -n 's/^Total Tests: //p')
system_rclone=/usr/bin
current_rclone=${VANTYX_RCLONE_CURRENT_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vantyx/rclone-1.75.2}/usr/bin
run_tests() {
  ctest --test-dir "$1" -j "$((jobs + ${waiting:-0}))" --resource-spec-file "$spec" --output-on-failure "${@:2}" \
    </dev/null
}

case "${VANTYX_SANITIZE:-all}" in
  0) sanitize=0 ;;
  core) sanitize=1 targets=(--target vantyx_core_tests) only=(-L '^core$') ;;
  all | 1) sanitize=1 targets=() only=() ;;
  *) echo "VANTYX_SANITIZE is all, core or 0" >&2; exit 2 ;;
esac
asan=${VANTYX_ASAN_BUILD_DIR:-${TMPDIR:-/tmp}/vantyx-asan-$(pwd | md5sum | cut -c1-8)}
if [ "$sanitize" = 1 ]; then
  if [ ! -f "$asan/build.ninja" ]; then
    # The `asan` preset (CMakePresets.json) in a folder of its own: the build a developer gets from
    # `cmake --preset asan`. Warnings are gated by the build above: GCC's instrumentation adds false ones,
    # so no -Werror here.
    launcher=()
    command -v ccache >/dev/null || launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
    cmake --preset asan -B "$asan" "${launcher[@]}" >"$stage/asan-configure.log" ||
      { cat "$stage/asan-configure.log" >&2; exit 1; }
  fi
  # The sanitizer build goes on while the plain suites run. They mostly wait on rclone (some 200 s of
  # CPU in 850 s of tests) and leave the cores idle; in the idle scheduling class the build takes only
  # what they leave, so it neither slows a test nor waits for the suites. Its own session, so that an
  # early exit stops the compilers too.
  setsid -w chrt --idle 0 cmake --build "$asan" -j "$jobs" "${targets[@]}" </dev/null >"$stage/asan-build.log" 2>&1 &
  asan_build=$!
  trap 'kill -- -"$asan_build" 2>/dev/null || true; rm -rf "$stage"' EXIT
fi

plain_run() {
  echo "test: the suite against $("$1/rclone" version 2>/dev/null | sed -n 1p) ($1/rclone)"
  local start=$SECONDS status=0
  PATH="$1:$PATH" run_tests "$build" --timeout 600 "${@:2}" || status=$?
  echo "test: the run against $1/rclone took $((SECONDS - start)) s"
  return $status
}
# Both runs go ahead whatever the first one's outcome, so that one CI run tells both; either failing
# fails the whole.
failed=0
plain_run "$system_rclone" "$@" || failed=1
if [ "${VANTYX_RCLONE_CURRENT:-1}" != 0 ]; then
  if [ ! -x "$current_rclone/rclone" ]; then
    echo "test: no current rclone in $current_rclone (scripts/setup.sh fetches it)" >&2
    exit 1
  fi
  plain_run "$current_rclone" "$@" || failed=1
fi
[ "$failed" = 0 ] || exit 1
[ "$sanitize" = 1 ] || exit 0

start=$SECONDS
wait "$asan_build" || { cat "$stage/asan-build.log" >&2; echo "test: the sanitizer build failed" >&2; exit 1; }
echo "test: the sanitizer build in $asan ($(tail -n 1 "$stage/asan-build.log")) ended $((SECONDS - start)) s after the suites"
# The sanitizers' settings and the suppressions come with each test (tests/CMakeLists.txt).
PATH="$system_rclone:$PATH" run_tests "$asan" --timeout 900 "${only[@]}" "$@"
