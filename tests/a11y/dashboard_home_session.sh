#!/usr/bin/env bash
# The inside of dashboard_home_check.sh: one session bus holds the keyring and the accessibility bus.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=virtual_display.sh
source "$here/virtual_display.sh"
vault="$HOME/Documents/Tallywick"
cli=("$BUILD/tallywick-cli" --vault "$vault")

start_display :58

run_window() { # phase
  "$BUILD/tallywick" >"$WORK/app-$1.log" 2>&1 &
  app=$!
  sleep 4
  local status=0
  /usr/bin/python3 "$here/dashboard_home_check.py" "$1" "$SHOTS" "${cli[*]}" || status=$?
  kill $app 2>/dev/null || true
  wait $app 2>/dev/null || true
  return $status
}

status=0
run_window empty || status=1

# Two bills from a visit and one a week later; an EOB for the visit only.
page() { # file lines...
  local file=$1; shift
  local args=() y=100
  for line in "$@"; do args+=(-annotate "+60+$y" "$line"); y=$((y + 90)); done
  convert -size 1400x900 xc:white -fill black -font Liberation-Sans -pointsize 46 "${args[@]}" "$file"
}
docs="$WORK/docs"
mkdir -p "$docs"
page "$docs/bill1.png" "SPRINGFIELD GENERAL HOSPITAL" "Date of Service: 03/07/2024" "CPT 99213" \
  "Description: Office visit" "Amount Due: \$434.56"
page "$docs/bill2.png" "SPRINGFIELD GENERAL HOSPITAL" "Date of Service: 03/08/2024" "CPT 99213" \
  "Description: Office visit" "Amount Due: \$434.56"
page "$docs/bill3.png" "SPRINGFIELD GENERAL HOSPITAL" "Date of Service: 04/02/2024" "CPT 80053" \
  "Description: Metabolic panel" "Amount Due: \$120.00"
page "$docs/eob1.png" "EXPLANATION OF BENEFITS" "Acme Health Plan" "Provider: Springfield General Hospital" \
  "Date of Service: 03/07/2024" "Amount Billed: \$434.56" "Patient Responsibility: \$86.91"
"${cli[@]}" import --yes "$docs"/bill1.png "$docs"/bill2.png "$docs"/bill3.png >"$WORK/import.log" 2>&1 || {
  cat "$WORK/import.log"; exit 1; }
"${cli[@]}" import --yes --as eob "$docs"/eob1.png >>"$WORK/import.log" 2>&1 || { cat "$WORK/import.log"; exit 1; }
"${cli[@]}" audit >"$WORK/audit.log" 2>&1 || { cat "$WORK/audit.log"; exit 1; }
run_window filled || status=1
exit $status
