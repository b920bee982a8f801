"""What the window checks share: the running window found on the accessibility bus, its tree
searched as a screen reader searches it, keys pressed, screenshots taken and checks counted."""
import os
import subprocess
import time

import pyatspi

SPACE, TAB, RETURN = 0x20, 0xFF09, 0xFF0D


class Checks:
    """Prints each check as it is made ("ok" or "FAIL", after `tag` when given) and keeps the
    failed ones."""

    def __init__(self, tag=None):
        self.tag = tag
        self.failures = []

    def __call__(self, ok, what):
        print(("ok   " if ok else "FAIL ") + ("[%s] " % self.tag if self.tag else "") + what)
        if not ok:
            self.failures.append(what)

    def finish(self):
        """Prints the count of failures and ends the script, failing when there were any."""
        print("%d failure(s)" % len(self.failures))
        raise SystemExit(1 if self.failures else 0)


def shot(shots, name):
    """The whole screen into `shots`/`name`.png."""
    subprocess.run(["import", "-window", "root", os.path.join(shots, name + ".png")], check=False)


def app():
    """The window's application on the bus; ends the script when it never appears."""
    for _ in range(60):
        for a in pyatspi.Registry.getDesktop(0):
            if a is not None and a.name and "tallywick" in a.name.lower():
                return a
        time.sleep(0.5)
    raise SystemExit("the window never appeared on the accessibility bus")


def walk(node, depth=0):
    """Every node below `node` (itself first); nodes that vanish meanwhile end their branch."""
    if node is None or depth > 60:
        return
    yield node
    try:
        for child in node:
            yield from walk(child, depth + 1)
    except Exception:
        return


def find(root, name=None, role=None, contains=None, showing=False):
    """The first node below `root` with that exact name, role, part of its name, and shown when
    `showing`; None when there is none."""
    for n in walk(root):
        try:
            if role is not None and n.getRole() != role:
                continue
            if name is not None and n.name != name:
                continue
            if contains is not None and contains not in (n.name or ""):
                continue
            if showing and not n.getState().contains(pyatspi.STATE_SHOWING):
                continue
            return n
        except Exception:
            continue
    return None


def wait_for(fn, timeout=30):
    """fn()'s first true answer within `timeout` seconds, else None."""
    end = time.time() + timeout
    while time.time() < end:
        got = fn()
        if got:
            return got
        time.sleep(0.3)
    return None


def key(sym, pause=0.3):
    """Presses the key `sym` (an X key symbol) and lets the window answer."""
    pyatspi.Registry.generateKeyboardEvent(sym, None, pyatspi.KEY_SYM)
    time.sleep(pause)


def focused(root):
    """The node below `root` with the keyboard focus. A scroll area's viewport reports its owner's
    focus: the owner, the last one found, is what is announced."""
    found = None
    for n in walk(root):
        try:
            if n.getState().contains(pyatspi.STATE_FOCUSED) and n.getRole() != pyatspi.ROLE_FILLER:
                found = n
        except Exception:
            pass
    return found
