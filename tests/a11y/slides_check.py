"""The first-run slides as a keyboard and screen-reader user meets them: on each of the six
slides Tab stops only at the visible buttons ("Back" from the second slide on, "Next" or "Get
Started"), only that slide's title is on the bus (the others are hidden), and Enter on "Next"
turns to the next slide. Exits non-zero on a failure."""
import sys
import time

import pyatspi

from window_bus import RETURN, TAB, Checks, app, focused, key, walk
from window_bus import shot as shot_into

shots = sys.argv[1]
check = Checks()


def shot(name):
    shot_into(shots, name)


TITLES = ["Welcome to Tallywick", "Uploading Documents", "Review & Confirm", "Running Audits",
          "Understanding Findings", "Privacy & Offline"]


def shown_slides(root):
    """The slide titles a screen reader finds: those of the slides shown."""
    out = []
    for n in walk(root):
        try:
            if n.name in TITLES and n.getState().contains(pyatspi.STATE_SHOWING):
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
for index in range(6):
    slides = shown_slides(root)
    check(slides == [TITLES[index]], "slide %d: only its own title is read out %s" % (index + 1, slides))
    shot("slide_%d" % (index + 1))
    stops = []
    for _ in range(6):
        key(TAB, 0.4)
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
            key(TAB, 0.4)
        key(RETURN, 0.4)
        time.sleep(0.8)

check.finish()
