"""The first-run slides as a keyboard and screen-reader user meets them: on each of the six
slides Tab stops only at the visible buttons ("Back" from the second slide on, "Next" or "Get
Started"), only that slide's title is on the bus (the others are hidden), and Enter on "Next"
turns to the next slide. Exits non-zero on a failure."""
import os
import subprocess
import sys
import time

import pyatspi

shots = sys.argv[1]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def shot(name):
    subprocess.run(["import", "-window", "root", os.path.join(shots, name + ".png")], check=False)


def app():
    for _ in range(60):
        for a in pyatspi.Registry.getDesktop(0):
            if a is not None and a.name and "tallywick" in a.name.lower():
                return a
        time.sleep(0.5)
    raise SystemExit("the window never appeared on the accessibility bus")


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        for child in node:
            yield from walk(child, depth + 1)
    except Exception:
        return


def states(n):
    try:
        return n.getState()
    except Exception:
        return None


def focused(root):
    for n in walk(root):
        s = states(n)
        if s is not None and s.contains(pyatspi.STATE_FOCUSED):
            return n
    return None


def key(sym):
    pyatspi.Registry.generateKeyboardEvent(sym, None, pyatspi.KEY_SYM)
    time.sleep(0.4)


TITLES = ["Welcome to Tallywick", "Uploading Documents", "Review & Confirm", "Running Audits",
          "Understanding Flags", "Privacy & Offline"]


def shown_slides(root):
    """The slide titles a screen reader finds: those of the slides shown."""
    out = []
    for n in walk(root):
        try:
            if n.name in TITLES and states(n).contains(pyatspi.STATE_SHOWING):
                out.append(n.name)
        except Exception:
            continue
    return out


def describe(n):
    try:
        return "%s %r" % (n.getRoleName(), n.name)
    except Exception:
        return "?"


root = app()
time.sleep(1)
TAB, RETURN = 0xFF09, 0xFF0D
for index in range(6):
    slides = shown_slides(root)
    check(slides == [TITLES[index]], "slide %d: only its own title is read out %s" % (index + 1, slides))
    shot("slide_%d" % (index + 1))
    stops = []
    for _ in range(6):
        key(TAB)
        f = focused(root)
        stops.append(describe(f) if f is not None else "nothing")
    allowed = {"push button 'Next'", "push button 'Get Started'", "push button 'Back'"}
    hidden = [s for s in stops if s not in allowed]
    print("     stops: " + ", ".join(sorted(set(stops))))
    check(not hidden, "slide %d: Tab stops only at the buttons %s" % (index + 1, hidden))
    if index < 5:
        # Focus the forward button and press Enter.
        for _ in range(4):
            f = focused(root)
            if f is not None and f.name == "Next":
                break
            key(TAB)
        key(RETURN)
        time.sleep(0.8)

if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("all passed")
