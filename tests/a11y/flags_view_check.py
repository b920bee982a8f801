"""The findings view as a screen reader meets it: found by names and roles on the accessibility
bus, driven by keyboard, checked against the command-line tool. Exits non-zero on a failure."""
import json
import os
import re
import subprocess
import sys
import time

import pyatspi

from window_bus import RETURN, SPACE, TAB, Checks, app, focused, wait_for, walk
from window_bus import key as key_with_pause
from window_bus import find as find_any
from window_bus import shot as shot_into

vault, shots, cli = sys.argv[1], sys.argv[2], sys.argv[3].split(" ")
check = Checks()


def shot(name):
    shot_into(shots, name)


# The findings view is searched among the controls on screen only.
def find(root, name=None, role=None, contains=None, showing=True):
    return find_any(root, name, role, contains, showing)


def key(sym):
    key_with_pause(sym, 0.25)


root = app()
sidebar_entry = wait_for(lambda: find(root, name="Findings", role=pyatspi.ROLE_PUSH_BUTTON)
                         or find(root, contains="Findings"))
check(sidebar_entry is not None, "sidebar entry \"Findings\" is on the bus")
sidebar_entry.queryComponent().grabFocus()
key(RETURN)
run = wait_for(lambda: find(root, name="Run Audit", role=pyatspi.ROLE_PUSH_BUTTON))
if run is None:
    key(SPACE)
    run = wait_for(lambda: find(root, name="Run Audit", role=pyatspi.ROLE_PUSH_BUTTON))
check(run is not None, "\"Run Audit\" is a push button")
export = find(root, name="Export Report", role=pyatspi.ROLE_PUSH_BUTTON)
check(export is not None, "\"Export Report\" is a push button")
shot("01-flags-before-audit")

# Run Audit by keyboard.
run.queryComponent().grabFocus()
time.sleep(0.3)
check(run.getState().contains(pyatspi.STATE_FOCUSED), "Run Audit takes the focus")
key(SPACE)
running = wait_for(lambda: find(root, name="Running Audit...", role=pyatspi.ROLE_PUSH_BUTTON), timeout=5)
print("     (the running label was %s)" % ("seen" if running else "too quick to see"))
heading = wait_for(lambda: find(root, contains="Findings (", role=pyatspi.ROLE_LABEL), timeout=60)
done = wait_for(lambda: find(root, name="Run Audit", role=pyatspi.ROLE_PUSH_BUTTON), timeout=60)
check(done is not None and heading is not None, "the audit ends and the list shows its heading")
time.sleep(1.5)
shot("02-flags-after-audit")

stored = json.loads(subprocess.run(cli + ["flags"], capture_output=True, text=True, check=True).stdout)
heading = find(root, contains="Findings (", role=pyatspi.ROLE_LABEL)
check(heading is not None and heading.name == "Findings (%d)" % len(stored),
      "heading %r counts the %d flags of tallywick-cli flags" % (heading.name if heading else None, len(stored)))
titles = {"MISSING_EOB": "Missing EOB", "EOB_MISMATCH": "EOB Mismatch", "DUPLICATE": "Duplicate",
          "DOUBLE_CHARGE": "Double Charge", "UNBUNDLING_SUSPECT": "Unbundling Suspect",
          "PATIENT_SHARE_MISMATCH": "Patient Share Mismatch", "DENIED_SERVICE": "Denied Service",
          "SERVICE_NOT_ON_EOB": "Service Not on EOB"}
# A card's header names its type, then its bill: "Missing EOB, City Clinic · $640.00 · Jul 15, 2024
# (bill #3)", or "Missing EOB, Bill #3" when the finding names nothing else of the bill.
card_name = re.compile(r"^(.+?), (?:.*\(bill #(\d+)\)|Bill #(\d+))$")


def card_key(name):
    m = card_name.match(name or "")
    return (m.group(1), int(m.group(2) or m.group(3))) if m else None


# The tool gives ids as texts and no bill id for a finding about an EOB alone.
expected = [(titles.get(f["flagType"], f["flagType"]), int(f["billId"] or 0))
            for f in sorted(stored, key=lambda f: -int(f["id"]))]
cards = []
for n in walk(root):
    try:
        if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and card_key(n.name) \
                and n.getState().contains(pyatspi.STATE_SHOWING):
            cards.append(card_key(n.name))
    except Exception:
        pass
check(len(cards) > 0 and cards == expected[:len(cards)],
      "cards on screen, in order, are the CLI's flags newest first: %s" % cards)
check(set(f["flagType"] for f in stored) >= {"UNBUNDLING_SUSPECT", "PATIENT_SHARE_MISMATCH", "DENIED_SERVICE",
                                             "SERVICE_NOT_ON_EOB"},
      "the rules file and the EOBs produced unbundling and what-you-owe flags: %s"
      % sorted(set(f["flagType"] for f in stored)))

# Tab order from the run button onwards, as a keyboard user walks it.
run = find(root, name="Run Audit", role=pyatspi.ROLE_PUSH_BUTTON)
run.queryComponent().grabFocus()
time.sleep(0.3)
order = []
for _ in range(12):
    key(TAB)
    f = focused(root)
    entry = (f.name if f else None, f.getRoleName() if f else None)
    if f is not None and not f.name:
        # An unnamed focus: say whose part it is, for the report.
        entry += ("in " + repr(f.parent.name if f.parent else None),)
    order.append(entry)
print("     Tab order: %s" % order)
names = [e[0] for e in order]
check(all(names), "every control Tab reaches has a name")
check("Export Report" in names and "Search findings" in names and any(card_key(n) for n in names),
      "Tab reaches export, search and the cards")
check(names.index("Export Report") < names.index("Search findings") <
      min(i for i, n in enumerate(names) if card_key(n)), "Tab follows reading order")

# Open the first card by keyboard.
first = None
for n in walk(root):
    try:
        if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and card_key(n.name) and n.getState().contains(pyatspi.STATE_SHOWING):
            first = n
            break
    except Exception:
        pass
first.queryComponent().grabFocus()
key(RETURN)
time.sleep(1.5)
why = find(root, name="Why?")
check(why is not None, "Enter opens the card's body (\"Why?\" shown)")
shot("03-card-open")

# The date filter opens the month calendar in a dialog by keyboard; Esc closes it unchanged.
date_button = find(root, name="Filter by Date", role=pyatspi.ROLE_PUSH_BUTTON)
check(date_button is not None, "\"Filter by Date\" is a push button")
if date_button is not None:
    date_button.queryComponent().grabFocus()
    key(SPACE)
    dialog = wait_for(lambda: find(pyatspi.Registry.getDesktop(0), name="Filter by Date", role=pyatspi.ROLE_DIALOG),
                      timeout=10)
    apply = dialog and find(dialog, name="Apply Filter", role=pyatspi.ROLE_PUSH_BUTTON)
    check(dialog is not None and apply is not None, "the calendar dialog \"Filter by Date\" opens with \"Apply Filter\"")
    shot("03b-date-filter-calendar")
    key(0xFF1B)  # Escape
    gone = wait_for(lambda: find(pyatspi.Registry.getDesktop(0), name="Filter by Date", role=pyatspi.ROLE_DIALOG) is None,
                    timeout=10)
    check(bool(gone), "Esc closes the calendar dialog")
    heading = find(root, contains="Findings (", role=pyatspi.ROLE_LABEL)
    check(heading is not None and heading.name == "Findings (%d)" % len(stored), "closing it changed no filter")

# Export by keyboard writes the PDF.
pdf = os.path.join(vault, "_Exports", "AllDates__Summary.pdf")
if os.path.exists(pdf):
    os.remove(pdf)
export = find(root, name="Export Report", role=pyatspi.ROLE_PUSH_BUTTON)
export.queryComponent().grabFocus()
key(SPACE)
wrote = wait_for(lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 1000, timeout=60)
check(bool(wrote), "Export Report wrote %s" % pdf)
time.sleep(1)
shot("04-after-export")
if wrote:
    subprocess.run(["pdftoppm", "-png", "-r", "50", "-f", "1", "-l", "2", pdf, os.path.join(shots, "05-export")])

# The same cards in the dark theme, the first one open.
theme = find(root, name="Switch theme", role=pyatspi.ROLE_PUSH_BUTTON)
check(theme is not None, "\"Switch theme\" is a push button")
if theme is not None:
    theme.queryComponent().grabFocus()
    key(SPACE)
    time.sleep(1.5)
    shot("06-cards-dark")
    key(SPACE)
    time.sleep(0.5)

check.finish()
