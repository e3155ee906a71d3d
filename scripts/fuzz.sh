#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of fuzz/ (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/.
#
#   scripts/fuzz.sh build                       configure and build the targets
#   scripts/fuzz.sh short [SECONDS]             every target SECONDS (default 20) from its
#                                               seeds; what `make test` runs
#   scripts/fuzz.sh long TARGET SECONDS [JOBS]  one target longer, on JOBS processes (default 1)
#   scripts/fuzz.sh replay                      every target once over its corpus, no fuzzing
#
# Targets: connection_string, template, regional, astm. Seeds are fuzz/corpus/TARGET/;
# what a long run adds lies in build-fuzz/corpus/TARGET/ and is where the next
# long run starts (a short run starts from the seeds alone, so that it takes
# the same time however long the runs before it were). A fault stops the run
# with a nonzero exit; its input is written to build-fuzz/findings/TARGET/.
# Keep it as fuzz/corpus/TARGET/found-WHAT, so that every later run replays it.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
TARGETS=(connection_string template regional hl7_export astm)

export LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/fuzz/lsan.supp:print_suppressions=0}

usage() { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }

build() {
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT/fuzz" -B "$BUILD" -DCMAKE_BUILD_TYPE=Fuzz >/dev/null
  fi
  cmake --build "$BUILD" -j"${JOBS:-6}"
}

known_target() {
  local t
  for t in "${TARGETS[@]}"; do [ "$t" = "$1" ] && return 0; done
  echo "Unknown target \"$1\"; the targets are: ${TARGETS[*]}" >&2
  exit 2
}

# run TARGET WORK-FOLDER LIBFUZZER-OPTIONS...: the target from its seeds and
# what the work folder holds, adding to it; on a fault, says where the input lies.
run() {
  local target=$1 work=$2
  shift 2
  local findings="$BUILD/findings/$target"
  mkdir -p "$work" "$findings"
  echo "== fuzz_$target $*"
  if ! "$BUILD/fuzz_$target" "$work" "$ROOT/fuzz/corpus/$target" -artifact_prefix="$findings/" \
       -max_len=8192 -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 "$@"; then
    echo "fuzz_$target found a fault; its input is in $findings/." >&2
    echo "Keep it as fuzz/corpus/$target/found-WHAT and fix the cause." >&2
    return 1
  fi
}

case "${1:-}" in
  build)
    build ;;
  short)
    seconds=${2:-${FUZZ_SECONDS:-20}}
    build
    failed=0
    for target in "${TARGETS[@]}"; do
      rm -rf "$BUILD/short/$target"
      run "$target" "$BUILD/short/$target" -max_total_time="$seconds" || failed=1
    done
    exit $failed ;;
  long)
    [ $# -ge 3 ] || usage
    known_target "$2"
    build
    jobs=${4:-1}
    if [ "$jobs" -gt 1 ]; then
      run "$2" "$BUILD/corpus/$2" -max_total_time="$3" -fork="$jobs"
    else
      run "$2" "$BUILD/corpus/$2" -max_total_time="$3"
    fi ;;
  replay)
    build
    for target in "${TARGETS[@]}"; do
      run "$target" "$BUILD/corpus/$target" -runs=0
    done ;;
  *)
    usage ;;
esac
