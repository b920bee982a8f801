#!/usr/bin/python3
"""Reads the settings card "Coding rules" as a screen reader does, through the accessibility bus.

Usage: tests/ui/accessibility/run_rules_card_a11y.sh BUILD_DIR
Checks: the card is reachable under the name "Coding rules"; each rule file has a push button
named "Remove " + its name whose description gives the file's facts (kind, rows, effective range,
or why it could not be read); "Add Rule File" is a push button; every button has a name; the file
that could not be read says why in a label.
"""
import sys

from live_app import run_live, walk, window_named

APP_BINARY = "ui_settings_rules_card_test"
TITLE = "Coding rules check"


def check(app, failures):
    win = window_named(app, TITLE, failures)
    if win is None:
        return
    buttons = {}
    labels = []
    card = None
    for node, depth in walk(win):
        r = node.getRoleName()
        if node.name == "Coding rules" and r != "label":
            card = node
        if r in ("push button", "label", "panel", "frame", "filler"):
            desc = f" — {node.description}" if node.description else ""
            print("  " * depth + f"{r}: {node.name!r}{desc}")
        if r == "push button":
            if not node.name:
                failures.append("unnamed push button")
            buttons[node.name] = node
        if r == "label":
            labels.append(node.name)
    if card is None:
        failures.append("no element named 'Coding rules' (the card)")
    if "Add Rule File" not in buttons:
        failures.append("no push button 'Add Rule File'")
    expected = {
        "Remove edits.zip": "Code-pair edits · 2 rows · effective 1996-01-01 to 2024-04-01",
        "Remove mine.csv": "CSV rules · 1 row",
    }
    for name, description in expected.items():
        node = buttons.get(name)
        if node is None:
            failures.append(f"no push button {name!r}")
        elif node.description != description:
            failures.append(f"{name!r} describes itself as {node.description!r}, not {description!r}")
    broken = buttons.get("Remove broken.zip")
    if broken is None:
        failures.append("no push button 'Remove broken.zip'")
    elif not broken.description.startswith("Could not be read: "):
        failures.append("the unreadable file's button does not say why it could not be read")
    if not any(l.startswith("Could not be read: Error parsing broken.zip") for l in labels):
        failures.append("no label says why broken.zip could not be read")


def main():
    build, workdir = sys.argv[1], sys.argv[2]
    return run_live(build, workdir, APP_BINARY, "TALLYWICK_LIVE_RULES_CARD", check,
                    ["--gtest_filter=RulesCardLive.*"])


if __name__ == "__main__":
    sys.exit(main())
