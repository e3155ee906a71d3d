#!/usr/bin/env bash
# Runs the tests that need no test server once more under a faked wall clock
# (Debian's faketime), early in the morning and a quarter minute before
# midnight, so that a test which reads the real date or hour fails here
# whatever the hour the test command runs at. Each test process starts at the
# faked time and its clock runs on from there, so the late run also crosses
# midnight. The monotonic clock stays real: Qt's timers and the tests' bounded
# waits keep their length.
#   clock-runs.sh BUILD_DIR [JOBS]
set -euo pipefail
build=${1:?build folder}
jobs=${2:-$(nproc)}

export FAKETIME_DONT_FAKE_MONOTONIC=1
for at in "2027-01-04 03:00:00" "2027-01-04 23:59:45"; do
  # Proves the faked clock reaches the programs before trusting the run.
  seen=$(faketime -f "@$at" date '+%Y-%m-%d %H:%M')
  if [ "$seen" != "${at:0:16}" ]; then
    echo "clock-runs: faketime did not take effect (date printed $seen, wanted ${at:0:16})" >&2
    exit 1
  fi
  echo "== The tests without a test server, with the clock at $at"
  faketime -f "@$at" ctest --test-dir "$build" -LE test_server --output-on-failure -j"$jobs"
done
