"""The window under Xvfb, driven by keyboard through the accessibility bus (see window-check)."""
import os
import subprocess
import sys
import time

import pyatspi
from PIL import Image, ImageDraw, ImageFont  # noqa: F401  (python3-pil draws the test documents)

OUT = os.environ["WINDOW_CHECK_OUT"]
APP = os.environ["WINDOW_CHECK_APP"]
CLI = os.environ["WINDOW_CHECK_CLI"]
DOCS = os.environ["WINDOW_CHECK_DOCS"]
DISPLAY = ":97"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def document(name, lines):
    img = Image.new("RGB", (1400, 120 + 90 * len(lines)), "white")
    d = ImageDraw.Draw(img)
    font = ImageFont.truetype("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 52)
    for i, line in enumerate(lines):
        d.text((60, 60 + 90 * i), line, fill="black", font=font)
    path = os.path.join(DOCS, name)
    img.save(path)
    return path


def shot(name):
    raw = os.path.join(OUT, name + ".xwd")
    subprocess.run(["xwd", "-root", "-silent", "-display", DISPLAY, "-out", raw], check=True)
    png = os.path.join(OUT, name + ".png")
    subprocess.run(["convert", raw, png], check=True)
    os.remove(raw)
    print("shot " + png, flush=True)


def key(sym, times=1, pause=0.25):
    names = {"Tab": 0xFF09, "Return": 0xFF0D, "space": 0x20, "Escape": 0xFF1B, "Down": 0xFF54, "Up": 0xFF52,
             "Right": 0xFF53, "Left": 0xFF51, "End": 0xFF57, "Home": 0xFF50, "ISO_Left_Tab": 0xFE20}
    for _ in range(times):
        if sym == "ISO_Left_Tab":
            pyatspi.Registry.generateKeyboardEvent(0xFFE1, None, pyatspi.KEY_PRESS)
            pyatspi.Registry.generateKeyboardEvent(names["Tab"], None, pyatspi.KEY_SYM)
            pyatspi.Registry.generateKeyboardEvent(0xFFE1, None, pyatspi.KEY_RELEASE)
        else:
            pyatspi.Registry.generateKeyboardEvent(names[sym], None, pyatspi.KEY_SYM)
        time.sleep(pause)


def app_root(timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for a in desktop:
            if a is not None and a.name and "tallywick" in a.name.lower():
                return a
        time.sleep(0.5)
    raise SystemExit("the window never appeared on the accessibility bus")


def walk(node, depth=0, limit=40):
    if node is None or depth > limit:
        return
    yield node
    try:
        for i in range(node.childCount):
            yield from walk(node.getChildAtIndex(i), depth + 1, limit)
    except Exception:
        return


def focused(app):
    for n in walk(app):
        try:
            if n.getState().contains(pyatspi.STATE_FOCUSED):
                return n
        except Exception:
            pass
    return None


def tab_to(app, name, role=None, max_tabs=60):
    """Presses Tab until the focused control has the name (and role)."""
    for _ in range(max_tabs):
        f = focused(app)
        if f is not None and f.name == name and (role is None or f.getRoleName() == role):
            return f
        key("Tab", pause=0.15)
    f = focused(app)
    raise SystemExit("Tab never reached %r (focus: %r %r)" % (name, f and f.name, f and f.getRoleName()))


def press(node, pause=1.0):
    """Activates a control through its accessible action, as a screen reader does."""
    node.queryAction().doAction(0)
    time.sleep(pause)


def find(app, pred):
    for n in walk(app):
        try:
            if pred(n):
                return n
        except Exception:
            pass
    return None


def main():
    # Documents: two single bills and a batch of three, imported by the command-line tool.
    a = document("bill1.png", ["PROVIDER: Riverside Clinic", "DATE: 03/04/2024", "Total Due: $245.00"])
    b = document("bill \"2\".png", ["PROVIDER: Lakeside Lab", "DATE: 03/09/2024", "Total Due: $80.50"])
    batch = [document("scan-%d.png" % i, ["PROVIDER: Hill Imaging", "Total Due: $1%d.00" % i]) for i in range(3)]
    for files in ([a], [b], batch):
        r = subprocess.run([CLI, "import", "--yes"] + files, capture_output=True, text=True)
        check(r.returncode == 0, "tallywick-cli import %s" % ", ".join(os.path.basename(f) for f in files))

    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1440x900x24", "-nolisten", "tcp"])
    time.sleep(1.5)
    os.environ["DISPLAY"] = DISPLAY
    app_proc = subprocess.Popen([APP], env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
    try:
        app = app_root()
        time.sleep(3)
        # No window manager: X gives the keyboard to the window under the pointer.
        pyatspi.Registry.generateMouseEvent(600, 400, pyatspi.MOUSE_ABS)
        time.sleep(0.5)
        shot("slides_light")
        # The slides: their buttons by keyboard until the dashboard shows.
        for _ in range(8):
            nxt = find(app, lambda n: n.getRoleName() == "push button" and n.name in ("Next", "Get Started"))
            if nxt is None:
                break
            press(nxt)
            print("slide button:", nxt.name, flush=True)
        by_name = lambda name, role=None: find(app, lambda n: n.name == name and (role is None or n.getRoleName() == role))
        nav = by_name("My Items")
        check(nav is not None and nav.getRoleName() == "push button", "sidebar entry My Items is a button")
        for name in ("Dashboard", "Flags & Summaries", "Settings"):
            check(by_name(name, "push button") is not None, "sidebar entry %s is a named button" % name)
        for name in ("Notifications", "Switch theme"):
            check(by_name(name) is not None, "top bar control %s is named" % name)
        press(nav, 2.0)
        grid = by_name("Files grid")
        check(grid is not None, "My items shows the files grid")
        names = sorted(grid.getChildAtIndex(i).name for i in range(grid.childCount)) if grid else []
        print("grid items:", names, flush=True)
        for expected in ("Upload File", "bill1.png", "bill _2_.png", "Bulk Upload (3 files)"):
            check(expected in names, "grid names %r" % expected)
        check(not any(n.startswith("scan-") for n in names), "batch members are not shown alone")
        for name in ("View: Grid", "Filter by Date", "Sort: Upload Date (Newest First)"):
            check(by_name(name, "push button") is not None, "header control %r" % name)
        time.sleep(2)
        shot("grid_light")
        press(by_name("Filter by Date", "push button"), 1.5)
        shot("calendar_light")
        dlg = find(app, lambda n: n.getRoleName() == "dialog" and n.name == "Filter by Date")
        check(dlg is not None, "the date filter opens as a named dialog")
        clear = find(app, lambda n: n.name == "Clear" and n.getRoleName() == "push button")
        if clear is not None:
            press(clear)
        press(by_name("View: Grid", "push button"), 2.0)
        check(by_name("Files list") is not None, "the view toggle shows the list")
        shot("list_light")
        press(by_name("Switch theme"), 2.0)
        shot("list_dark")
        press(by_name("View: List", "push button"), 2.0)
        shot("grid_dark")
        press(by_name("Filter by Date", "push button"), 1.5)
        shot("calendar_dark")
    finally:
        app_proc.terminate()
        try:
            app_proc.wait(10)
        except subprocess.TimeoutExpired:
            app_proc.kill()
        xvfb.terminate()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("all checks passed")


main()
