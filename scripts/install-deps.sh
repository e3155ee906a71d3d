#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tessaly need.
# Installs only what is missing, so a prepared machine spends no time here.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-pdf-dev libqt6sql6-sqlite libgl-dev
  libsqlite3-dev sqlite3 libpng-dev
  unixodbc-dev odbcinst odbc-postgresql tdsodbc
  postgresql-15 postgresql-client-15 libpq-dev
  libkainjow-mustache-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  poppler-utils xvfb xauth x11-utils fonts-dejavu-core python3 python3-hl7
  faketime
  wkhtmltopdf
  cups cups-client printer-driver-cups-pdf
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Server databases are reached through ODBC drivers registered by name
# ("FreeTDS", "PostgreSQL Unicode"); the packages ship templates for that.
register_driver() {
  local name=$1 template=$2
  if ! odbcinst -q -d -n "$name" >/dev/null 2>&1 && [ -f "$template" ]; then
    echo "Registering the ODBC driver \"$name\""
    $SUDO odbcinst -i -d -f "$template" >/dev/null
  fi
}
register_driver "PostgreSQL Unicode" /usr/share/psqlodbc/odbcinst.ini.template
register_driver "FreeTDS" /usr/share/tdsodbc/odbcinst.ini
