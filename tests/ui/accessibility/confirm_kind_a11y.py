#!/usr/bin/python3
"""Reads the confirm dialog's bill/EOB choice as a screen reader does, through the accessibility bus.

Usage: tests/ui/accessibility/run_confirm_kind_a11y.sh BUILD_DIR
Checks: the dialog is named after its title; the two options are radio buttons named "Bill" and
"EOB (Explanation of Benefits)", the recognised one (EOB) checked; choosing "Bill" through the
action interface checks it and renames the save button "Save this bill" and the amount field
"Amount"; every button and field has a name.
"""
import sys
import time

import pyatspi

from live_app import run_live, walk, window_named

APP_BINARY = "ui_intake_document_kinds_test"
TITLE = "I found this text in your PDF or Image"


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def named(win, role_name, name):
    for node, _ in walk(win):
        if node.getRoleName() == role_name and node.name == name:
            return node
    return None


def check(app, failures):
    win = window_named(app, TITLE, failures)
    if win is None:
        return
    for node, depth in walk(win):
        r = node.getRoleName()
        if r in ("push button", "radio button", "text", "label", "check box"):
            print("  " * depth + f"{r}: {node.name!r}" + (" [checked]" if checked(node) else ""))
            if r in ("push button", "radio button", "text") and not node.name:
                failures.append(f"unnamed {r}")
    bill = named(win, "radio button", "Bill")
    eob = named(win, "radio button", "EOB (Explanation of Benefits)")
    if bill is None or eob is None:
        failures.append("the two options are not radio buttons named Bill and EOB (Explanation of Benefits)")
    else:
        if not checked(eob) or checked(bill):
            failures.append("the recognised kind (EOB) is not the checked option")
        if named(win, "push button", "Save this EOB") is None:
            failures.append("no button 'Save this EOB' while EOB is chosen")
        action = bill.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        index = next((i for i, n in enumerate(names) if n in ("Press", "press", "click", "Toggle", "toggle")), 0)
        action.doAction(index)
        print(f"  chose 'Bill' (action {names[index]!r})")
        time.sleep(1.0)
        if not checked(bill) or checked(eob):
            failures.append("choosing Bill did not check it")
        if named(win, "push button", "Save this bill") is None:
            failures.append("no button 'Save this bill' after choosing Bill")
        if named(win, "text", "Amount") is None:
            failures.append("the amount field is not named 'Amount' after choosing Bill")


def main():
    build, workdir = sys.argv[1], sys.argv[2]
    return run_live(build, workdir, APP_BINARY, "TALLYWICK_LIVE_CONFIRM", check, ["--gtest_filter=ConfirmKindChoiceLive.*"], settle=1.5)


if __name__ == "__main__":
    sys.exit(main())
