#!/usr/bin/env bash
# Runs the built suite (build/, or VANTYX_BUILD_DIR) several times, one test per core as CI does, and
# lists every test that failed in any run, with how often: a test that fails one run in five is found
# here before CI finds it. It builds nothing; run scripts/build.sh (or scripts/test.sh) first.
#   scripts/repeat-tests.sh [-n RUNS] [-l] [-r DIR] [ctest arguments...]
#     -n RUNS  how many runs (default 5)
#     -l       with as many busy processes beside the suite as there are cores
#     -r DIR   the folder of the rclone to test against, put first on PATH (default: the PATH's rclone)
#   e.g. scripts/repeat-tests.sh -n 5 -r ~/.cache/vantyx/rclone-1.75.2/usr/bin -R tst_main_page
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5 load=0 rclone_dir=
while getopts "n:lr:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    l) load=1 ;;
    r) rclone_dir=$OPTARG ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${VANTYX_BUILD_DIR:-build}
[ -f "$build/CTestTestfile.cmake" ] || { echo "repeat-tests: no built suite in $build" >&2; exit 2; }
[ -z "$rclone_dir" ] || export PATH="$rclone_dir:$PATH"
export QT_QPA_PLATFORM=offscreen
echo "repeat-tests: $runs runs against $(rclone version 2>/dev/null | sed -n 1p)$([ $load = 1 ] && echo ", $(nproc) busy processes beside")"

busy=()
stop_load() { [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true; }
trap stop_load EXIT
if [ $load = 1 ]; then
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    busy+=($!)
  done
fi

failures=$(mktemp)
for run in $(seq "$runs"); do
  start=$SECONDS
  status=0
  ctest --test-dir "$build" -j "$(nproc)" --timeout 600 --output-on-failure "$@" </dev/null \
    >"$failures.run$run" 2>&1 || status=$?
  # ctest names the failed tests of its last run here, one "index:name" a line.
  if [ $status -ne 0 ] && [ -f "$build/Testing/Temporary/LastTestsFailed.log" ]; then
    cut -d: -f2- "$build/Testing/Temporary/LastTestsFailed.log" | sed "s/\$/ (run $run)/" >>"$failures"
  fi
  [ $status -ne 0 ] || rm -f "$failures.run$run"
  echo "repeat-tests: run $run: $([ $status = 0 ] && echo passed || echo "failed, output in $failures.run$run") ($((SECONDS - start)) s)"
done

if [ -s "$failures" ]; then
  echo "repeat-tests: tests that failed:"
  sed 's/ (run [0-9]*)$//' "$failures" | sort | uniq -c | sort -rn | sed 's/^/  /'
  exit 1
fi
echo "repeat-tests: no test failed in $runs runs"
