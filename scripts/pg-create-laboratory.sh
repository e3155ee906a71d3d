#!/usr/bin/env bash
# Creates the laboratory on a PostgreSQL server: a new database holding the
# schemas "laboratory" and "patient_data", made from db/postgresql/schema.sql
# and procedures.sql (and demo.sql with --demo) in one transaction.
#
# The demo's analyser downloads are no SQL: they come through the
# component's ASTM import of db/demo/downloads.astm, which needs the
# component. With --demo the script says how to take them in afterwards
# (tessaly-host import --today); tessaly-host init --server --demo makes the
# whole demo laboratory in one step.
#
#   pg-create-laboratory.sh [--demo] [--fax-folder PATH] DATABASE
#
# The server and logon come from libpq's environment (PGHOST, PGPORT, PGUSER,
# PGPASSWORD or ~/.pgpass); this script never shows them. DATABASE is folded
# to lower case: it is what the component's Initial Catalog names. An existing
# database is refused and left as it is; when a script fails, the new database
# is dropped again. The scripts are read from $TESSALY_DB_DIR/postgresql, else
# from db/postgresql beside this script.
set -euo pipefail

usage() { echo "usage: $0 [--demo] [--fax-folder PATH] DATABASE" >&2; exit 2; }

demo=0
fax=""
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) demo=1; shift ;;
    --fax-folder) [ $# -ge 2 ] || usage; fax=$2; shift 2 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || usage
database=$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]')
[ -n "$database" ] || usage

if [ -n "${TESSALY_DB_DIR:-}" ]; then
  scripts="$TESSALY_DB_DIR/postgresql"
else
  scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/db/postgresql"
fi
files=("$scripts/schema.sql" "$scripts/procedures.sql")
[ "$demo" -eq 0 ] || files+=("$scripts/demo.sql")
for f in "${files[@]}"; do
  [ -r "$f" ] || { echo "pg-create-laboratory: cannot read the laboratory script $f" >&2; exit 1; }
done

psql_quiet() { psql -X -q -v ON_ERROR_STOP=1 "$@"; }

exists=$(printf '%s\n' "select 1 from pg_database where datname = :'name';" |
         psql_quiet -t -A -d postgres -v name="$database")
if [ -n "$exists" ]; then
  echo "pg-create-laboratory: the database $database exists already; it is left as it is." >&2
  exit 1
fi

createdb --encoding=UTF8 --template=template0 "$database"
args=()
for f in "${files[@]}"; do args+=(-f "$f"); done
if ! psql_quiet --single-transaction -d "$database" "${args[@]}"; then
  echo "pg-create-laboratory: the laboratory scripts failed; the database $database is dropped again." >&2
  dropdb "$database" || true
  exit 1
fi
if [ -n "$fax" ]; then
  printf '%s\n' "UPDATE patient_data.tbHospitalInfo SET FaxPath = :'fax';" |
    psql_quiet -d "$database" -v fax="$fax" >/dev/null
fi
echo "The laboratory $database is ready."
if [ "$demo" -eq 1 ]; then
  echo "Its analyser downloads come through the import: with the component's settings on this laboratory, run"
  echo "  tessaly-host import --today $(cd "$scripts/.." && pwd)/demo/downloads.astm"
fi
