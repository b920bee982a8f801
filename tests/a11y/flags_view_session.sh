#!/usr/bin/env bash
# The inside of flags_view_check.sh: one session bus holds the keyring and the accessibility bus.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=virtual_display.sh
source "$here/virtual_display.sh"
vault="$HOME/Documents/Tallywick"
cli=("$BUILD/tallywick-cli" --vault "$vault")

# Three bills: two alike within three days (a duplicate and a double charge), one with a code
# pair the rules file forbids together.
bill() { # file date amount codes description
  convert -size 1400x900 xc:white -fill black -font Liberation-Sans -pointsize 46 \
    -annotate +60+100 "SPRINGFIELD GENERAL HOSPITAL" \
    -annotate +60+190 "Date of Service: $2" \
    -annotate +60+280 "CPT $4" \
    -annotate +60+370 "Description: $5" \
    -annotate +60+460 "Amount Due: \$$3" "$1"
}
docs="$WORK/docs"
mkdir -p "$docs"
bill "$docs/bill1.png" "03/07/2024" "434.56" "99213" "Office visit"
bill "$docs/bill2.png" "03/08/2024" "434.56" "99213" "Office visit"
bill "$docs/bill3.png" "04/02/2024" "120.00" "99213, 36415" "Office visit and blood draw"
# Two EOBs: the first says the patient owes $40.00 of the first visit (its bill asks the whole
# $434.56); the second denies the office visit of the third bill and does not list its blood draw.
eob() { # file claim date line...
  local file=$1 claim=$2 date=$3; shift 3
  local args=(-annotate +60+80 "SUMMIT MUTUAL INSURANCE" -annotate +60+150 "Explanation of Benefits - This is not a bill"
    -annotate +60+220 "Claim #: $claim" -annotate +60+290 "Payer: Summit Mutual Insurance"
    -annotate +60+360 "Provider: Springfield General Hospital"
    -annotate +60+470 "Date Code Service Billed Allowed Plan Paid You Owe")
  local y=540
  for line in "$@"; do args+=(-annotate +60+$y "$line"); y=$((y + 70)); done
  convert -size 1700x$((y + 80)) xc:white -fill black -font Liberation-Sans -pointsize 40 "${args[@]}" "$file"
}
eob "$docs/eob1.png" CLM-1 03/07/2024 "03/07/2024 99213 Office visit \$434.56 \$200.00 \$160.00 \$40.00" \
  "Total \$434.56 \$200.00 \$160.00 \$40.00"
eob "$docs/eob2.png" CLM-2 04/02/2024 "04/02/2024 99213 Office visit \$95.00 \$0.00 \$0.00 \$0.00" \
  "Total \$95.00 \$0.00 \$0.00 \$0.00"
"${cli[@]}" import --yes "$docs"/bill1.png "$docs"/bill2.png "$docs"/bill3.png >"$WORK/import.log" 2>&1 || {
  cat "$WORK/import.log"; exit 1; }
"${cli[@]}" import --yes --as eob "$docs"/eob1.png "$docs"/eob2.png >>"$WORK/import.log" 2>&1 || {
  cat "$WORK/import.log"; exit 1; }
mkdir -p "$vault/_Rules"
printf 'code1,code2,description,id\n99213,36415,Venipuncture bundled into office visit,R-100\n' >"$vault/_Rules/rules.csv"

# The display, the accessibility bus and the window.
start_display :57
"$BUILD/tallywick" >"$WORK/app.log" 2>&1 &
app=$!
trap 'kill $app 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
sleep 4
status=0
/usr/bin/python3 "$here/flags_view_check.py" "$vault" "$SHOTS" "${cli[*]}" || status=$?
kill $app 2>/dev/null || true
exit $status
