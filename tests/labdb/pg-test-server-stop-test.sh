#!/usr/bin/env bash
# The throwaway server's stop (scripts/pg-test-server.sh stop), as the test
# fixture and `make bench` use it: with a server busy writing, stop ends the
# server and removes its folder, "run" removes them after its command too,
# and a second stop has nothing left to do.
set -euo pipefail

source_dir=${TESSALY_SOURCE_DIR:?}
server="$source_dir/scripts/pg-test-server.sh"
state=$(mktemp -d)
cleanup() { bash "$server" stop "$state" >/dev/null 2>&1 || true; rm -rf "$state"; }
trap cleanup EXIT

failures=0
check() { # check DESCRIPTION EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: expected '$2', got '$3'" >&2
    failures=$((failures + 1))
  fi
}
alive() { kill -0 "$1" 2>/dev/null && echo running || echo ended; }

bash "$server" start "$state" >/dev/null
data=$(cat "$state/datadir")
pid=$(head -n 1 "$data/cluster/postmaster.pid")
check "the server runs after start" running "$(alive "$pid")"

# A client keeps writing while the server is stopped under it.
bash "$server" exec "$state" -- bash -c '
  psql -X -q -h "$TESSALY_TEST_PG_HOST" -p "$TESSALY_TEST_PG_PORT" -U "$TESSALY_TEST_PG_USER" -d postgres \
    -c "create table load(n int)" \
    -c "insert into load select generate_series(1, 2000000)" >/dev/null 2>&1 || true' &
writer=$!
sleep 1
output=$(bash "$server" stop "$state" 2>&1) && status=0 || status=$?
wait "$writer" 2>/dev/null || true
check "stop succeeds" 0 "$status"
check "stop says nothing" "" "$output"
check "the server has ended" ended "$(alive "$pid")"
check "the server's folder is gone" absent "$([ -e "$data" ] && echo present || echo absent)"
check "no address is left to reach it by" "" "$(cd "$state" && ls datadir port host 2>/dev/null || true)"
check "a second stop has nothing to do" 0 "$(bash "$server" stop "$state" >/dev/null 2>&1; echo $?)"

# run: start, the command, stop, whatever the command's outcome.
bash "$server" run "$state" -- bash -c 'd=$(cat "$1/datadir"); echo "$d" >"$1/run.dir"
  head -n 1 "$d/cluster/postmaster.pid" >"$1/run.pid"; exit 3' _ "$state" && status=0 || status=$?
check "run gives the command's exit code" 3 "$status"
check "run's server has ended" ended "$(alive "$(cat "$state/run.pid")")"
check "run's server folder is gone" absent "$([ -e "$(cat "$state/run.dir")" ] && echo present || echo absent)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
