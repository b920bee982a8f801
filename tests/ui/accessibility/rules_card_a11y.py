#!/usr/bin/python3
"""Reads the settings card "Coding rules" as a screen reader does, through the accessibility bus.

Usage: tests/ui/accessibility/run_rules_card_a11y.sh BUILD_DIR
Checks: the card is reachable under the name "Coding rules"; each rule file has a push button
named "Remove " + its name whose description gives the file's facts (kind, rows, effective range,
or why it could not be read); "Add Rule File" is a push button; every button has a name; the file
that could not be read says why in a label.
"""
import os
import subprocess
import sys
import time

import pyatspi

APP_BINARY = "ui_settings_rules_card_test"
TITLE = "Coding rules check"


def find_app(deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name and (APP_BINARY in app.name or app.name.lower() == "tallywick"):
                return app
        time.sleep(0.3)
    return None


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def main():
    build, workdir = sys.argv[1], sys.argv[2]
    env = dict(os.environ, TALLYWICK_LIVE_RULES_CARD=workdir, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1")
    proc = subprocess.Popen([os.path.join(build, "tests", APP_BINARY), "--gtest_filter=RulesCardLive.*"], env=env)
    failures = []
    try:
        deadline = time.time() + 40
        while not os.path.exists(os.path.join(workdir, "ready")) and time.time() < deadline:
            time.sleep(0.2)
        time.sleep(1.5)
        app = find_app(time.time() + 20)
        if app is None:
            print("FAIL: the application never appeared on the accessibility bus")
            return 1
        windows = {app.getChildAtIndex(i).name: app.getChildAtIndex(i) for i in range(app.childCount)}
        win = windows.get(TITLE)
        if win is None:
            print("FAIL: no window named", repr(TITLE), "in", sorted(windows))
            return 1
        print(f"== {TITLE} ({win.getRoleName()})")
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
    finally:
        open(os.path.join(workdir, "done"), "w").close()
        proc.wait(timeout=30)
    print()
    for f in failures:
        print("FAIL:", f)
    print("OK" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
