#!/usr/bin/env bash
# Prepares the embedded demo laboratory and opens a demo request in the
# result-entry window. Everything it makes stays under BUILD/demo: its own
# laboratory, settings folder and class registry, so the user's are untouched.
#
#   demo.sh [--prepare] [BUILD]
#
# Every run starts from a fresh demo laboratory, with a display or without.
# It writes BUILD/demo/env.sh, which a shell sources to work with the demo's
# settings and registry afterwards (docs/HOSTS.md). --prepare stops there,
# before any window opens.
set -euo pipefail

prepare_only=false
if [ "${1:-}" = "--prepare" ]; then
  prepare_only=true
  shift
fi
build=$(cd "${1:-build}" && pwd)
demo="$build/demo"
host="$build/bin/tessaly-host"
request="${DEMO_REQUEST:-24001}"

export TESSALY_SETTINGS_DIR="$demo/settings"
export TESSALY_REGISTRY="$demo/registry.json"
mkdir -p "$demo"

# The demo starts from the demo data as shipped, every time.
rm -rf "$demo/lab" "$demo/fax"
"$host" init "$demo/lab" --demo --fax-folder "$demo/fax"
# The analyser's downloads came through the ASTM import: the messages it
# took, dated today, are left where a user reads them.
cp "$demo/lab/downloads.astm" "$demo/downloads.astm"
"$host" register
"$host" settings set "QUOREL Current User" Connection Server "sqlite:$demo/lab"
"$host" settings set "QUOREL Current User" Connection Database LABORATORY
"$host" settings set QuorelInstrumentID Laboratory LabMachineInterface AX1
"$host" settings set QuorelInstrumentname Laboratory LabMachineInterface "IMMUNOASSAY ANALYSER 1"

# What a shell needs to reach the demo as this script does: its settings
# folder, its class registry and tessaly-host.
quoted() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
{
  echo "# Written by make demo (scripts/demo.sh): source it to use the demo laboratory,"
  echo "# its settings and its class registry from this shell:  . build/demo/env.sh"
  echo "export TESSALY_SETTINGS_DIR=$(quoted "$TESSALY_SETTINGS_DIR")"
  echo "export TESSALY_REGISTRY=$(quoted "$TESSALY_REGISTRY")"
  echo "export PATH=$(quoted "$build/bin"):\"\$PATH\""
} >"$demo/env.sh"

echo "Demo laboratory: $demo/lab"
echo "Analyser import: $demo/downloads.astm  (the ASTM messages its downloads came from)"
echo "Connection:      $("$host" connstr)"
echo "Environment:     . $demo/env.sh  (the demo's settings, registry and tessaly-host in this shell)"
if $prepare_only; then
  exit 0
fi

headless=false
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  headless=true
fi

# A verified request's results sent on as another system takes them: an HL7
# v2.5.1 message and a FHIR R4 bundle beside the PDFs.
export_results() { # export_results REQUEST
  "$host" export-hl7 "$1" --output "$demo/$1.hl7" && "$host" export-fhir "$1" --output "$demo/$1.fhir.json"
}

# One page of a PDF as a picture for the README.
picture() { # picture PDF PNG
  pdftoppm -png -r 110 -f 1 -l 1 -singlefile "$1" "${2%.png}"
  echo "Picture:         $2"
}

if $headless; then
  # No display: walk the typical road by itself in a virtual one, and leave
  # a screenshot of every window, the exported PDF and pictures of the two
  # result reports behind.
  echo "No display is available: the demo walks request $request by itself under Xvfb."
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/tessaly-demo" "$request" "$demo"
  if [ -f "$demo/fax/$request.pdf" ]; then
    cp "$demo/fax/$request.pdf" "$demo/$request.pdf"
    echo "Exported PDF:    $demo/$request.pdf"
    picture "$demo/$request.pdf" "$demo/report-cutoff.png"
  fi
  export_results "$request"
  # The short form: request 24004's sample is found through the sample
  # search and its result saved, then its report is drawn without a window.
  echo "The demo saves the short form of request 24004 the same way."
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/tessaly-demo" 24004 "$demo"
  "$host" report 24004 --pdf "$demo/24004.pdf" --entry-mode 1 --employee-name "Ana Reyes, RMT"
  picture "$demo/24004.pdf" "$demo/report-shortform.png"
  # Request 24003's recorded results: a reactive result the analyser flagged
  # H between two non-reactive ones, in the grid and on the report.
  echo "The demo opens request 24003 to picture its flags."
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/tessaly-demo" 24003 "$demo"
  "$host" report 24003 --pdf "$demo/24003.pdf" --employee-name "Ana Reyes, RMT"
  picture "$demo/24003.pdf" "$demo/report-flags.png"
  export_results 24003
  # Request 24007 was corrected by another program after its verification:
  # the laboratory's trail recorded it and its report is an amended one.
  "$host" history 24007
  "$host" report 24007 --pdf "$demo/24007.pdf" --employee-name "Ana Reyes, RMT"
  picture "$demo/24007.pdf" "$demo/report-amended.png"
  # Request 24020's Anti-HBs is held by the laboratory's delta-check rule
  # against the patient's verified result of two days before: the grid says
  # HELD beside its flag, and the history says why.
  echo "The demo opens request 24020 to picture a result a rule holds."
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/tessaly-demo" 24020 "$demo"
  # Request 24008's critical TSH was telephoned and read back: the record is
  # in its history and printed on its report.
  "$host" history 24008
  "$host" report 24008 --pdf "$demo/24008.pdf" --employee-name "Ana Reyes, RMT"
  picture "$demo/24008.pdf" "$demo/report-critical.png"
  echo "Screenshots, the PDFs and the HL7 and FHIR exports are in $demo"
  exit 0
fi

export_results 24003
"$host" open "$request" --employee-code MT01 --employee-name "Ana Reyes, RMT" \
  --supervisor SUP01 --entry-mode 1
# Once verified in the window, the request is exported too.
export_results "$request" || echo "Request $request was not verified in the window; it was not exported."
