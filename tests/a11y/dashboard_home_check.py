"""The dashboard home as a screen reader meets it: every figure and button found on the
accessibility bus by a name that says what it counts or does, Tab from top to bottom, a figure
pressed by keyboard opening My items narrowed to its documents, and the findings matching
`tallywick-cli flags`. Phase "empty" runs over an empty vault, "filled" after imports and an audit.
Exits non-zero on a failure."""
import collections
import json
import subprocess
import sys
import time

import pyatspi

from window_bus import SPACE, TAB, Checks, app, find, focused, key, wait_for
from window_bus import shot as shot_into

phase, shots, cli = sys.argv[1], sys.argv[2], sys.argv[3].split(" ")
check = Checks(phase)


def shot(name):
    shot_into(shots, name)


BUTTON, LABEL = pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LABEL

root = app()
welcome = wait_for(lambda: find(root, name="Welcome to Tallywick"))
check(welcome is not None, "the welcome card stays: \"Welcome to Tallywick\"")
run = wait_for(lambda: find(root, name="Run Audit", role=BUTTON))
check(run is not None, "\"Run Audit\" is a push button on the home")
time.sleep(1)

if phase == "empty":
    for name in ("0 bills stored", "0 EOBs stored", "0 bills still without an EOB",
                 "0 documents whose fields need review"):
        check(find(root, name=name, role=BUTTON) is not None, "figure button %r" % name)
    for name in ("Step 1 of 3: Add a bill", "Step 2 of 3: Add its EOB", "Step 3 of 3: Run the audit"):
        check(find(root, name=name, role=BUTTON) is not None, "first step %r" % name)
    explainer = find(root, contains="An audit compares each bill")
    check(explainer is not None, "before any audit a line says what an audit does")
    check(find(root, name="No audit has run yet") is not None, "\"No audit has run yet\"")
    for prefix in ("Billed: ", "Your EOBs say you owe: ", "Your bills ask: "):
        check(find(root, contains=prefix) is not None, "money figure named %r..." % prefix)
    shot("home-empty")
else:
    flags = json.loads(subprocess.run(cli + ["flags"], capture_output=True, text=True, check=True).stdout)
    by_type = collections.Counter(f["flagType"] for f in flags)
    check(find(root, name="3 bills stored", role=BUTTON) is not None, "\"3 bills stored\"")
    check(find(root, name="1 EOB stored", role=BUTTON) is not None, "\"1 EOB stored\"")
    check(find(root, name="1 bill still without an EOB", role=BUTTON) is not None,
          "\"1 bill still without an EOB\" (the April bill)")
    check(find(root, contains="Last audit: ") is not None, "the date of the last audit is on the bus")
    titles = {"MISSING_EOB": "Missing EOB", "EOB_MISMATCH": "EOB Mismatch", "DUPLICATE": "Duplicate",
              "DOUBLE_CHARGE": "Double Charge", "UNBUNDLING_SUSPECT": "Unbundling Suspect",
              "PATIENT_SHARE_MISMATCH": "Patient Share Mismatch", "DENIED_SERVICE": "Denied Service",
              "SERVICE_NOT_ON_EOB": "Service Not on EOB"}
    for t, n in by_type.items():
        title = titles.get(t, t)
        words = "%d %s finding%s, " % (n, title, "" if n == 1 else "s")
        check(find(root, contains=words, role=BUTTON) is not None, "finding row %r... matches tallywick-cli flags" % words)
    total = find(root, contains="open finding", role=LABEL)
    check(total is not None and total.name.startswith("%d open finding" % len(flags)),
          "the total %r counts the %d flags of the CLI" % (total.name if total else None, len(flags)))
    for prefix in ("Billed: $", "Your EOBs say you owe: ", "Your bills ask: $"):
        node = find(root, contains=prefix)
        check(node is not None, "money figure %r" % (node.name if node else prefix))
    check(find(root, contains="Open bill", role=BUTTON) is not None, "recent documents open by name")
    shot("home-filled")

# Tab from the first control of the home walks it top to bottom, every stop named.
first = find(root, contains="Step 1 of 3", role=BUTTON) or find(root, contains="stored", role=BUTTON)
first.queryComponent().grabFocus()
time.sleep(0.4)
order = [focused(root)]
for _ in range(24):
    key(TAB)
    f = focused(root)
    if f is None or f.getRole() != BUTTON or any(f.name == o.name for o in order if o):
        break
    order.append(f)
# The home ends with its last recent document (or, with none, with Run Audit); what follows is
# the window's chrome.
names = [n.name if n else None for n in order]
last = max([i for i, n in enumerate(names) if n and n.startswith("Open ")] or
           [i for i, n in enumerate(names) if n == "Run Audit"] or [len(names) - 1])
order = order[:last + 1]
names = names[:last + 1]
print("     Tab order: %s" % names)
check(all(names), "every control Tab reaches on the home has a name")
ys = []
for n in order:
    ext = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    ys.append((ext.y, ext.x))
ordered = all(b[0] > a[0] or (abs(b[0] - a[0]) < 8 and b[1] > a[1]) for a, b in zip(ys, ys[1:]))
check(ordered, "Tab goes top to bottom, left to right within a row: %s" % ys)
check(any(n and n.startswith("Run Audit") for n in names), "Tab reaches Run Audit")

# A figure pressed by keyboard opens My items narrowed to its documents.
target = "1 bill still without an EOB" if phase == "filled" else "0 bills stored"
button = find(root, name=target, role=BUTTON)
button.queryComponent().grabFocus()
key(SPACE)
label = "Showing: Bills still without an EOB" if phase == "filled" else "Showing: Bills"
shown = wait_for(lambda: find(root, name=label, showing=True), timeout=10)
check(shown is not None, "Space on %r opens My items with %r" % (target, label))
check(find(root, name="Show all documents", role=BUTTON) is not None, "\"Show all documents\" is a push button")
time.sleep(1)
shot("home-%s-focus" % phase)

check.finish()
