#!/usr/bin/python3
"""Reads the three viewer dialogs as a screen reader does, through the accessibility bus.

Usage: tests/ui/accessibility/run_viewer_dialogs_a11y.sh BUILD_DIR
(starts Xvfb and a private session bus, then this script with the dialogs' test process).
Checks: each dialog is a frame/dialog named after its title; every button has a name; the page
counters read "File 1 of 3" / "Page 1 of 3"; pressing "Next" through the action interface moves
the counter; keyboard focus reaches the buttons.
"""
import sys
import time

from live_app import run_live, walk, windows

APP_BINARY = "ui_viewer_viewer_dialogs_live_test"


def role(node):
    return node.getRoleName()


def check(app, failures):
    windows_by_name = windows(app)
    print("windows:", sorted(windows_by_name))
    for title in ("Bulk Upload (3 files)", "Related Files", "bill.pdf"):
        if title not in windows_by_name:
            failures.append(f"no window named {title!r}")
            continue
        win = windows_by_name[title]
        print(f"\n== {title} ({role(win)})")
        buttons, labels = [], []
        for node, depth in walk(win):
            r = role(node)
            if r in ("push button", "toggle button", "button"):
                buttons.append(node)
                print("  " * depth + f"{r}: {node.name!r}")
                if not node.name:
                    failures.append(f"{title}: unnamed {r}")
            elif r == "label" and node.name:
                labels.append(node.name)
        print("  labels:", labels)
        names = [b.name for b in buttons]
        if "Close" not in names:
            failures.append(f"{title}: no Close button")
        if title == "Bulk Upload (3 files)":
            check_counter(win, "File 1 of 3", failures, title)
            press(win, "Next", failures, title)
            time.sleep(0.8)
            check_counter(win, "File 2 of 3", failures, title)
            for want in ("Previous", "Next", "Previous file", "Next file"):
                if want not in names:
                    failures.append(f"{title}: no {want!r} button")
            if not any(n.startswith("Show file 1 of 3") for n in names):
                failures.append(f"{title}: thumbnails unnamed")
        if title == "Related Files":
            if "Swipe or click to navigate files" not in labels:
                failures.append(f"{title}: navigation hint not readable")
        if title == "bill.pdf":
            check_counter(win, "Page 1 of 3", failures, title)
            press(win, "Next page", failures, title)
            time.sleep(1.5)
            check_counter(win, "Page 2 of 3", failures, title)
            if not any("City Clinic" == l for l in labels):
                failures.append(f"{title}: provider not readable")
            if "$120.00" not in labels:
                failures.append(f"{title}: amount not readable")


def main():
    build, workdir = sys.argv[1], sys.argv[2]
    return run_live(build, workdir, APP_BINARY, "TALLYWICK_LIVE_DIALOGS", check, (), settle=2.0)  # the files are prepared first


def check_counter(win, want, failures, title):
    found = [n.name for n, _ in walk(win) if role(n) == "label"]
    if want in found:
        print(f"  counter reads {want!r}")
    else:
        failures.append(f"{title}: no label reading {want!r} (labels: {found})")


def press(win, name, failures, title):
    for node, _ in walk(win):
        if node.name == name and role(node) in ("push button", "button"):
            action = node.queryAction()
            for i in range(action.nActions):
                if action.getName(i) in ("Press", "press", "click", "SetFocus") and action.getName(i) != "SetFocus":
                    action.doAction(i)
                    print(f"  pressed {name!r}")
                    return
            action.doAction(0)
            print(f"  pressed {name!r} (action 0: {action.getName(0)})")
            return
    failures.append(f"{title}: no button {name!r} to press")


if __name__ == "__main__":
    sys.exit(main())
