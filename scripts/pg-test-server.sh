#!/usr/bin/env bash
# A throwaway PostgreSQL server for tests, listening on 127.0.0.1 only.
#
#   pg-test-server.sh start DIR        initdb + start on a free port; DIR keeps the state
#   pg-test-server.sh stop DIR         stop the server and remove its cluster
#   pg-test-server.sh exec DIR -- CMD  run CMD with the server's address in the environment
#   pg-test-server.sh run DIR -- CMD   start, run CMD, stop (also when CMD fails)
#   pg-test-server.sh halt DIR         stop the server, keeping its cluster and port
#   pg-test-server.sh resume DIR       start a halted server again, on the same port
#   pg-test-server.sh restart DIR      halt and resume: every session ends
#
# CMD sees TESSALY_TEST_PG_HOST, TESSALY_TEST_PG_PORT and TESSALY_TEST_PG_USER
# (the cluster's superuser; trust logon, no password), TESSALY_TEST_PG_STATE
# (DIR, for a test that halts and resumes its own server), TESSALY_TEST_PG_OS_USER
# (the user who started the server, a role of the same name that logs on
# without a password over loopback: the operating-system logon) and, when
# psqlODBC is installed, TESSALY_TEST_PG_DRIVER ("PostgreSQL Unicode") with
# ODBCSYSINI naming a driver list of the server's own that registers it.
# Every other role logs on over loopback with its password. The cluster lives
# in a fresh folder under /tmp; initdb refuses to run as root, so as root the
# server runs as $TESSALY_PG_OS_USER (default: postgres, the user the Debian
# package creates). PostgreSQL's programs are taken from $PG_BINDIR, else the
# newest /usr/lib/postgresql/*/bin, else PATH.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR | exec|run DIR -- COMMAND..." >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
state=$2
shift 2

bindir() {
  if [ -n "${PG_BINDIR:-}" ]; then echo "$PG_BINDIR"; return; fi
  local newest
  newest=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -n "$newest" ] && [ -x "$newest/initdb" ]; then echo "$newest"; return; fi
  local initdb
  initdb=$(command -v initdb || true)
  [ -n "$initdb" ] || { echo "pg-test-server: no PostgreSQL server programs (initdb) found" >&2; exit 1; }
  dirname "$initdb"
}

# Runs a PostgreSQL program as the server's user, from a folder that user may
# enter (the caller's may be private to root).
as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && runuser -u "$os_user" -- "$@")
  else
    "$@"
  fi
}

free_port() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()'
}

# Waits up to $2 seconds for process $1 to end; fails if it has not.
ended_within() {
  local pid=$1 tenths=$(($2 * 10))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$tenths" -gt 0 ] || return 1
    sleep 0.1
    tenths=$((tenths - 1))
  done
}

# The cluster lives in DATA/cluster, beside the server's log and socket. The
# folder is removed only once the server has ended: pg_ctl's wait is over
# when the postmaster's pid file is gone, and a server still running writes
# into the folder while rm empties it ("Directory not empty").
stop_server() {
  [ -f "$state/datadir" ] || return 0
  local data cluster pid=""
  data=$(cat "$state/datadir")
  cluster="$data/cluster"
  os_user=$(cat "$state/osuser" 2>/dev/null || id -un)
  if [ -f "$cluster/postmaster.pid" ]; then
    pid=$(head -n 1 "$cluster/postmaster.pid" 2>/dev/null || true)
    as_server_user "$(bindir)/pg_ctl" -D "$cluster" -m immediate -w -t 60 stop >/dev/null 2>&1 || true
  fi
  if [ -n "$pid" ] && ! ended_within "$pid" 30; then
    kill -KILL "$pid" 2>/dev/null || true
    ended_within "$pid" 10 || echo "pg-test-server: the server (pid $pid) did not end" >&2
  fi
  case "$data" in
    /tmp/tessaly-pg.*) rm -rf "$data" ;;
  esac
  rm -f "$state/datadir" "$state/osuser" "$state/port" "$state/host" "$state/user" "$state/caller"
  rm -rf "$state/odbc"
}

# Loopback logons: the superuser and the caller need no password; any other
# role gives its own, so that a logon test is a real one.
write_hba() {
  local data=$1 caller=$2
  {
    echo "local all all trust"
    echo "host all postgres 127.0.0.1/32 trust"
    [ "$caller" = postgres ] || echo "host all $caller 127.0.0.1/32 trust"
    echo "host all all 127.0.0.1/32 scram-sha-256"
  } | as_server_user tee "$data/cluster/pg_hba.conf" >/dev/null
}

# The psqlODBC library registered as "PostgreSQL Unicode" in a driver list of
# the server's own, without the driver's communication log in /tmp.
write_odbc_drivers() {
  local driver
  driver=$(odbcinst -q -d -n "PostgreSQL Unicode" 2>/dev/null | sed -n 's/^Driver[[:space:]]*=[[:space:]]*//p' | head -n 1 || true)
  [ -n "$driver" ] || driver=$(ls /usr/lib/*/odbc/psqlodbcw.so 2>/dev/null | head -n 1 || true)
  if [ -z "$driver" ]; then
    echo "pg-test-server: psqlODBC is not installed (odbc-postgresql); ODBC tests cannot reach the server" >&2
    return 0
  fi
  mkdir -p "$state/odbc"
  printf '[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode version)\nDriver=%s\nCommLog=0\nDebug=0\n' \
    "$driver" >"$state/odbc/odbcinst.ini"
  : >"$state/odbc/odbc.ini"
}

# The server's address and logons, for the command about to run.
export_server() {
  export TESSALY_TEST_PG_HOST TESSALY_TEST_PG_PORT TESSALY_TEST_PG_USER TESSALY_TEST_PG_OS_USER TESSALY_TEST_PG_STATE
  TESSALY_TEST_PG_STATE=$state
  TESSALY_TEST_PG_HOST=$(cat "$state/host")
  TESSALY_TEST_PG_PORT=$(cat "$state/port")
  TESSALY_TEST_PG_USER=$(cat "$state/user")
  TESSALY_TEST_PG_OS_USER=$(cat "$state/caller")
  if [ -f "$state/odbc/odbcinst.ini" ]; then
    export TESSALY_TEST_PG_DRIVER="PostgreSQL Unicode" ODBCSYSINI="$state/odbc"
  fi
}

start_server() {
  mkdir -p "$state"
  stop_server # a server a killed run left behind
  local bin data
  bin=$(bindir)
  os_user=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    os_user=${TESSALY_PG_OS_USER:-postgres}
    id "$os_user" >/dev/null 2>&1 || { echo "pg-test-server: running as root needs the user $os_user" >&2; exit 1; }
  fi
  data=$(mktemp -d /tmp/tessaly-pg.XXXXXX)
  echo "$data" >"$state/datadir"
  echo "$os_user" >"$state/osuser"
  chmod 700 "$data"
  [ "$(id -u)" -ne 0 ] || chown "$os_user" "$data"

  as_server_user "$bin/initdb" -D "$data/cluster" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
    >"$state/initdb.log" 2>&1 || { cat "$state/initdb.log" >&2; stop_server; exit 1; }
  local caller
  caller=$(id -un)
  echo "$caller" >"$state/caller"
  write_hba "$data" "$caller"
  write_odbc_drivers

  # Another test run may take the port between choosing and binding it: try again.
  local attempt port
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    if as_server_user "$bin/pg_ctl" -D "$data/cluster" -w -t 60 -l "$data/server.log" \
         -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$data -c fsync=off" \
         start >/dev/null 2>&1; then
      echo "$port" >"$state/port"
      echo 127.0.0.1 >"$state/host"
      echo postgres >"$state/user"
      if [ "$caller" != postgres ]; then
        as_server_user "$bin/psql" -h "$data" -p "$port" -U postgres -d postgres -q -v ON_ERROR_STOP=1 \
          -c "CREATE ROLE \"$caller\" LOGIN" >/dev/null
      fi
      echo "$port"
      return 0
    fi
  done
  echo "pg-test-server: the server did not start:" >&2
  cat "$data/server.log" >&2 || true
  stop_server
  exit 1
}

# A server of a test's own stopped and started again on its port: sessions end
# as on a real server's restart (the fast shutdown ends them, rolling back what
# they had not committed).
halt_server() {
  [ -f "$state/port" ] || { echo "pg-test-server: no test server runs for $state" >&2; exit 1; }
  local data
  data=$(cat "$state/datadir")
  os_user=$(cat "$state/osuser")
  as_server_user "$(bindir)/pg_ctl" -D "$data/cluster" -m fast -w -t 60 stop >/dev/null
}

resume_server() {
  [ -f "$state/port" ] || { echo "pg-test-server: no test server runs for $state" >&2; exit 1; }
  local data port
  data=$(cat "$state/datadir")
  port=$(cat "$state/port")
  os_user=$(cat "$state/osuser")
  as_server_user "$(bindir)/pg_ctl" -D "$data/cluster" -w -t 60 -l "$data/server.log" \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$data -c fsync=off" \
    start >/dev/null
}

exec_with_server() {
  [ "${1:-}" = "--" ] && shift
  [ $# -ge 1 ] || usage
  if [ ! -f "$state/port" ]; then
    echo "pg-test-server: no test server runs for $state (start it first)" >&2
    exit 1
  fi
  export_server
  exec "$@"
}

case "$action" in
  start) start_server ;;
  stop) stop_server ;;
  exec) exec_with_server "$@" ;;
  halt) halt_server ;;
  resume) resume_server ;;
  restart) halt_server && resume_server ;;
  run)
    start_server >/dev/null
    trap 'stop_server' EXIT
    [ "${1:-}" = "--" ] && shift
    [ $# -ge 1 ] || usage
    export_server
    "$@"
    ;;
  *) usage ;;
esac
