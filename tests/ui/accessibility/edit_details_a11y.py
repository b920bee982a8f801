#!/usr/bin/python3
"""Reads the edit dialog ("Edit details") as a screen reader does, through the accessibility bus.

Usage: tests/ui/accessibility/run_edit_details_a11y.sh BUILD_DIR
Checks: the dialog is named after its title; every field and button has a name, and each list box
is labelled by its row's label (on Linux a list box's name is its current choice); the fields hold
the stored values; the field the user corrected before says so in its description; Save and
Cancel are push buttons.
"""
import sys

import pyatspi

from live_app import run_live, walk, window_named

APP_BINARY = "ui_editing_edit_details_test"
TITLE = "Edit details"
FIELDS = {
    "Service date": "2024-04-02",
    "Provider": "Riverside Clinic",
    "Amount in dollars": "245.00",
    "Amount due in dollars": "45.00",
    "Procedure codes": "99213, 81002",
    "What was it for": "Office visit and urinalysis",
}
LISTS = ("Document type", "Code type")
BUTTONS = ("Choose the service date", "Cancel", "Save changes")


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return None


def labelled_by(node):
    """The names of the labels `node` says it is labelled by."""
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    return names


def check(app, failures):
    win = window_named(app, TITLE, failures)
    if win is None:
        return
    seen = {}
    for node, depth in walk(win):
        r = node.getRoleName()
        if r in ("push button", "combo box", "text", "label", "entry"):
            value = text_of(node) if r in ("text", "entry") else None
            print("  " * depth + f"{r}: {node.name!r}" + (f" = {value!r}" if value is not None else "")
                  + (f" ({node.description})" if node.description else ""))
            if r in ("push button", "combo box", "text", "entry") and not node.name:
                failures.append(f"unnamed {r}")
            seen.setdefault(node.name, []).append((r, value, node.description))
            if r == "combo box":
                for label in labelled_by(node):
                    print("  " * depth + f"  labelled by {label!r}")
                    seen.setdefault(label, []).append(("labelled combo box", None, None))
    for name, value in FIELDS.items():
        entries = [e for e in seen.get(name, []) if e[0] in ("text", "entry")]
        if not entries:
            failures.append(f"no field named {name!r}")
        elif entries[0][1] != value:
            failures.append(f"field {name!r} holds {entries[0][1]!r}, not {value!r}")
    amount = [e for e in seen.get("Amount in dollars", []) if e[0] in ("text", "entry")]
    if amount and amount[0][2] != "Corrected by you":
        failures.append("the amount the user corrected does not say so")
    for name in LISTS:
        if not any(e[0] == "labelled combo box" for e in seen.get(name, [])):
            failures.append(f"no list box labelled {name!r}")
    for name in BUTTONS:
        if not any(e[0] == "push button" for e in seen.get(name, [])):
            failures.append(f"no button named {name!r}")


def main():
    build, workdir = sys.argv[1], sys.argv[2]
    return run_live(build, workdir, APP_BINARY, "TALLYWICK_LIVE_EDIT", check,
                    ["--gtest_filter=EditDetailsLive.*"], settle=1.5)


if __name__ == "__main__":
    sys.exit(main())
