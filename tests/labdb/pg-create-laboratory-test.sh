#!/usr/bin/env bash
# The administrator's way of making the PostgreSQL laboratory
# (scripts/pg-create-laboratory.sh), run against the test server: it builds a
# demo laboratory the component can call, refuses a database that exists, and
# leaves no database behind when a script fails.
set -euo pipefail

source_dir=${TESSALY_SOURCE_DIR:?}
: "${TESSALY_TEST_PG_PORT:?no test server (run through CTest)}"
export PGHOST=$TESSALY_TEST_PG_HOST PGPORT=$TESSALY_TEST_PG_PORT PGUSER=$TESSALY_TEST_PG_USER
create="$source_dir/scripts/pg-create-laboratory.sh"
database="tessaly_script_$$"
broken=$(mktemp -d)
cleanup() {
  dropdb --if-exists "$database" >/dev/null 2>&1 || true
  dropdb --if-exists "${database}_broken" >/dev/null 2>&1 || true
  rm -rf "$broken"
}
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
sql() { psql -X -q -t -A -v ON_ERROR_STOP=1 -d "$database" -c "$1"; }

# The name is folded to lower case, as the component's Initial Catalog is.
told=$("$create" --demo --fax-folder "/srv/fax folder's" "$(echo "$database" | tr '[:lower:]' '[:upper:]')")
# The analyser's downloads are left to the component's import, and the
# script says how.
check "the import it names" "  tessaly-host import --today $source_dir/db/demo/downloads.astm" \
  "$(printf '%s\n' "$told" | tail -n 1)"
check "no downloads without the import" "0" "$(sql "select count(*) from laboratory.tbLabInstrumentDLResult")"
check "the demo request's context" "O'BRIEN, SEAN PATRICK" \
  "$(sql "select PatientName from LABORATORY.Lab_Get_PatientInformation('24001')")"
check "the fax folder" "/srv/fax folder's" "$(sql "select FaxPath from patient_data.tbHospitalInfo")"
check "the sample search" "101,102,103,205" \
  "$(sql "select string_agg(SampleNum, ',') from laboratory.sp_InstrumentGetHemaSampleNum('0', to_char(current_date, 'MM/DD/YYYY'), 'AX1', '')")"

sql "select * from Laboratory.LAB_Save_VerifyResults('24002', 'MT001', 'SUP01')" >/dev/null
if "$create" --demo "$database" >/dev/null 2>&1; then
  check "an existing database is refused" "refused" "built again"
fi
check "the existing laboratory keeps its rows" "1" \
  "$(sql "select ResultVerified from laboratory.Lab_Get_PatientInformation('24002')")"

# A script that fails half-way leaves no database.
mkdir -p "$broken/postgresql"
cp "$source_dir/db/postgresql/schema.sql" "$broken/postgresql/"
printf '%s\n' "SELECT no_such_function();" >"$broken/postgresql/procedures.sql"
if TESSALY_DB_DIR="$broken" "$create" "${database}_broken" >/dev/null 2>&1; then
  check "a failing script fails the build" "failed" "succeeded"
fi
check "a failed build leaves no database" "" \
  "$(psql -X -t -A -d postgres -c "select 1 from pg_database where datname = '${database}_broken'")"

[ "$failures" -eq 0 ]
