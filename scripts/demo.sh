#!/usr/bin/env bash
# Prepares the embedded demo laboratory and opens a demo request in the
# result-entry window. Everything it makes stays under BUILD/demo: its own
# laboratory, settings folder and class registry, so the user's are untouched.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
demo="$build/demo"
host="$build/bin/tessaly-host"
request="${DEMO_REQUEST:-24001}"

export TESSALY_SETTINGS_DIR="$demo/settings"
export TESSALY_REGISTRY="$demo/registry.json"
mkdir -p "$demo"

headless=false
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  headless=true
  # The walk-through starts from the demo data as shipped, every time.
  rm -rf "$demo/lab" "$demo/fax"
fi

if [ ! -f "$demo/lab/LABORATORY.db" ]; then
  "$host" init "$demo/lab" --demo --fax-folder "$demo/fax"
fi
"$host" register
"$host" settings set "QUOREL Current User" Connection Server "sqlite:$demo/lab"
"$host" settings set "QUOREL Current User" Connection Database LABORATORY
"$host" settings set QuorelInstrumentID Laboratory LabMachineInterface AX1
"$host" settings set QuorelInstrumentname Laboratory LabMachineInterface "IMMUNOASSAY ANALYSER 1"

echo "Demo laboratory: $demo/lab"
echo "Connection:      $("$host" connstr)"

if $headless; then
  # No display: walk the typical road by itself in a virtual one, and leave
  # a screenshot of every window and the exported PDF behind.
  echo "No display is available: the demo walks request $request by itself under Xvfb."
  rm -f "$demo/fax/$request.pdf"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/tessaly-demo" "$request" "$demo"
  if [ -f "$demo/fax/$request.pdf" ]; then
    cp "$demo/fax/$request.pdf" "$demo/$request.pdf"
    echo "Exported PDF:    $demo/$request.pdf"
  fi
  echo "Screenshots and the PDF are in $demo"
  exit 0
fi

"$host" open "$request" --employee-code MT01 --employee-name "Ana Reyes, RMT" \
  --supervisor SUP01 --entry-mode 1
