#!/usr/bin/env bash
# Runs every paired benchmark program (BUILD/bench-programs.txt), the PostgreSQL
# pairs against a throwaway test server of their own, and ends with the
# ratio lines of all of them.
#
#   scripts/bench.sh [BUILD] [-- FLAGS...]
#
# BUILD is the build folder (default: build). FLAGS go to every program
# (e.g. --benchmark_filter=open). BENCH_QUICK=1 runs fewer and shorter
# repetitions. `taskset -c 0,1 scripts/bench.sh` measures a two-core machine,
# the test server included.
# Each ratio line carries the range of its runs and its target; a line over
# its target says OVER TARGET, and the script then ends with status 1.
# Results are kept in BUILD/bench-results/PROGRAM.txt (ratios.txt: all the
# ratio lines); embedded laboratories
# the scale pairs generate are kept in BUILD/bench-data for the next run. A
# second server (BUILD/pg-bench-server-2) holds the small laboratory of the
# PostgreSQL scale pair; BENCH_NO_SECOND_SERVER=1 leaves that pair out.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
build=$(cd "$build" && pwd)

# The build writes the list of its benchmark programs (bench/CMakeLists.txt);
# the other bench_* programs are helpers of the process pairs.
programs=()
if [ -f "$build/bench-programs.txt" ]; then
  while IFS= read -r program || [ -n "$program" ]; do
    [ -n "$program" ] && [ -x "$program" ] && programs+=("$program")
  done < "$build/bench-programs.txt"
fi
[ ${#programs[@]} -gt 0 ] || { echo "bench: no bench_* programs in $build/bin; build first" >&2; exit 1; }

results="$build/bench-results"
mkdir -p "$results" "$build/bench-data"
export TESSALY_BENCH_DATA="$build/bench-data"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

run_all() {
  local status=0
  for program in "${programs[@]}"; do
    local name
    name=$(basename "$program")
    echo "== $name" >&2
    if ! "$program" "$@" 2>&1 | tee "$results/$name.txt"; then
      status=1
    fi
  done
  echo
  echo "== ratios (median component time / median baseline time [range of the runs' ratios], the same for CPU time, target)"
  cat "$results"/bench_*.txt | grep '^ratio ' | tee "$results/ratios.txt" || true
  local over
  over=$(grep -c 'OVER TARGET' "$results/ratios.txt" || true)
  if [ "$over" -gt 0 ]; then
    echo "== $over of $(grep -c 'target <=' "$results/ratios.txt") lines with a target are over it:"
    grep 'OVER TARGET' "$results/ratios.txt"
    status=1
  else
    echo "== every line with a target is within it"
  fi
  return $status
}

if [ -n "${TESSALY_TEST_PG_HOST:-}" ]; then
  # The scale pair on PostgreSQL needs a second server: the component reaches
  # its laboratory as the server's database "laboratory", one per server.
  second="$build/pg-bench-server-2"
  if [ -z "${TESSALY_BENCH_PG2_PORT:-}" ] && [ -z "${BENCH_NO_SECOND_SERVER:-}" ]; then
    bash "$here/pg-test-server.sh" stop "$second" >/dev/null 2>&1 || true
    if bash "$here/pg-test-server.sh" start "$second" >/dev/null; then
      trap 'bash "$here/pg-test-server.sh" stop "$second" >/dev/null 2>&1 || true' EXIT
      export TESSALY_BENCH_PG2_HOST TESSALY_BENCH_PG2_PORT
      TESSALY_BENCH_PG2_HOST=$(cat "$second/host")
      TESSALY_BENCH_PG2_PORT=$(cat "$second/port")
    fi
  fi
  run_all "$@"
else
  state="$build/pg-bench-server"
  # The server's own folder, apart from the one the tests use.
  bash "$here/pg-test-server.sh" stop "$state" >/dev/null 2>&1 || true
  bash "$here/pg-test-server.sh" run "$state" -- bash "$0" "$build" -- "$@"
fi
