"""The window under Xvfb, driven by real X key presses and read through the accessibility bus
(see window-check)."""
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


def shot(name, dialog=False):
    """The screen, or for a dialog its own window (the one with the focus): a translucent window
    reads back black from the root window when no compositing manager runs."""
    raw = os.path.join(OUT, name + ".xwd")
    if dialog:
        wid = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True, check=True).stdout.strip()
        subprocess.run(["xwd", "-id", wid, "-silent", "-display", DISPLAY, "-out", raw], check=True)
    else:
        subprocess.run(["xwd", "-root", "-silent", "-display", DISPLAY, "-out", raw], check=True)
    png = os.path.join(OUT, name + ".png")
    subprocess.run(["convert", raw, png], check=True)
    os.remove(raw)
    print("shot " + png, flush=True)


def key(sym, times=1, pause=0.25):
    """Real X key presses (XTEST through xdotool), delivered to the window that has the focus."""
    for _ in range(times):
        subprocess.run(["xdotool", "key", "--clearmodifiers", sym], check=True)
        time.sleep(pause)


def focus_window(pid):
    """Gives the app's visible top-level window the X input focus (there is no window manager)."""
    end = time.time() + 30
    while time.time() < end:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True)
        ids = r.stdout.split()
        if ids:
            subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=True)
            return ids[-1]
        time.sleep(0.5)
    raise SystemExit("the window never became visible to X")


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


def describe(node):
    return "%r (%s)" % (node and node.name, node and node.getRoleName())


def tab_to(app, name, role=None, max_tabs=60):
    """Presses Tab until the focused control has the name (and role)."""
    for _ in range(max_tabs):
        f = focused(app)
        if f is not None and f.name == name and (role is None or f.getRoleName() == role):
            return f
        key("Tab", pause=0.2)
    raise SystemExit("Tab never reached %r (focus: %s)" % (name, describe(focused(app))))


def tab_into(app, container, max_tabs=60):
    """Presses Tab until the named view itself has the focus (its current item is marked focused
    whether or not the view has it)."""
    for _ in range(max_tabs):
        view = find(app, lambda n: n.name == container and showing(n))
        if view is not None and view.getState().contains(pyatspi.STATE_FOCUSED):
            return view
        key("Tab", pause=0.2)
    raise SystemExit("Tab never reached %r (focus: %s)" % (container, describe(focused(app))))


def current_item(view):
    for i in range(view.childCount):
        c = view.getChildAtIndex(i)
        if c is not None and c.getState().contains(pyatspi.STATE_FOCUSED):
            return c
    return None


def arrow_to(app, view_name, name, keys=("Right", "Down", "Left", "Up"), steps=12):
    """Moves the current item of a focused view by arrow keys until it is the named one."""
    view = find(app, lambda n: n.name == view_name and showing(n))
    for sym in keys:
        for _ in range(steps):
            c = current_item(view)
            if c is not None and c.name == name:
                return c
            key(sym, pause=0.2)
    raise SystemExit("the arrows never reached %r (current: %s)" % (name, describe(current_item(view))))


def showing(n):
    return n.getState().contains(pyatspi.STATE_SHOWING)


def wait_for(app, pred, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        n = find(app, pred)
        if n is not None:
            return n
        time.sleep(0.3)
    return None


def wait_gone(app, pred, timeout=5.0):
    end = time.time() + timeout
    while time.time() < end:
        if find(app, pred) is None:
            return True
        time.sleep(0.3)
    return False


def dialog_named(name):
    return lambda n: n.getRoleName() in ("dialog", "frame", "window") and n.name == name and showing(n)


def find(app, pred):
    for n in walk(app):
        try:
            if pred(n):
                return n
        except Exception:
            pass
    return None


def open_item(app, pid, item):
    """Tab into the grid, arrows to the card, Enter."""
    tab_into(app, "Files grid")
    arrow_to(app, "Files grid", item)
    key("Return", pause=2.0)


def main():
    # Documents imported by the command-line tool: a two-page PDF, a photographed bill and a batch
    # of three.
    pages = [document("page-%d.png" % i, ["PROVIDER: Riverside Clinic", "Page %d of 2" % (i + 1), "Total Due: $245.00"])
             for i in range(2)]
    pdf = os.path.join(DOCS, "statement.pdf")
    first, *rest = [Image.open(p).convert("RGB") for p in pages]
    first.save(pdf, "PDF", save_all=True, append_images=rest, resolution=150)
    picture = document("bill \"2\".png", ["PROVIDER: Lakeside Lab", "DATE: 03/09/2024", "Total Due: $80.50"])
    batch = [document("scan-%d.png" % i, ["PROVIDER: Hill Imaging", "Total Due: $1%d.00" % i]) for i in range(3)]
    for files in ([pdf], [picture], batch):
        r = subprocess.run([CLI, "import", "--yes"] + files, capture_output=True, text=True)
        check(r.returncode == 0, "tallywick-cli import %s" % ", ".join(os.path.basename(f) for f in files))
    pdf_name, picture_name = "statement.pdf", "bill _2_.png"

    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1440x900x24", "-nolisten", "tcp"])
    time.sleep(1.5)
    os.environ["DISPLAY"] = DISPLAY
    app_proc = subprocess.Popen([APP], env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
    pid = app_proc.pid
    try:
        app = app_root()
        time.sleep(3)
        focus_window(pid)
        shot("slides_light")
        by_name = lambda name, role=None: find(app, lambda n: n.name == name and (role is None or n.getRoleName() == role)
                                               and showing(n))
        # The slides by keyboard: Tab to their button, Enter, until the sidebar shows.
        for _ in range(8):
            if by_name("My Items", "push button") is not None:
                break
            nxt = find(app, lambda n: n.getRoleName() == "push button" and n.name in ("Next", "Get Started")
                       and showing(n))
            if nxt is None:
                break
            label = nxt.name
            if not label:
                break
            tab_to(app, label, "push button", max_tabs=12)
            key("Return", pause=1.0)
            print("slide button by keyboard:", label, flush=True)
        for name in ("Dashboard", "My Items", "Findings", "Settings"):
            check(by_name(name, "push button") is not None, "sidebar entry %s is a named button" % name)
        for name in ("Notifications", "Switch theme"):
            check(by_name(name) is not None, "top bar control %s is named" % name)

        # My items by Tab and Enter: every document and the batch, never a batch member alone.
        tab_to(app, "My Items", "push button")
        key("Return", pause=2.0)
        grid = wait_for(app, lambda n: n.name == "Files grid" and showing(n))
        check(grid is not None, "Tab and Enter on My Items show the files grid")
        names = sorted(grid.getChildAtIndex(i).name for i in range(grid.childCount)) if grid else []
        print("grid items:", names, flush=True)
        for expected in ("Upload File", pdf_name, picture_name, "Bulk Upload (3 files)"):
            check(expected in names, "grid names %r" % expected)
        check(not any(n.startswith("scan-") for n in names), "batch members are not shown alone")
        for name in ("View: Grid", "Filter by Date", "Sort: Upload Date (Newest First)"):
            check(by_name(name, "push button") is not None, "header control %r" % name)
        time.sleep(2)
        shot("grid_light")

        # The stored PDF and picture in their viewer, by arrows and Enter in the grid; the dialog
        # is read back by its title and page counter, and Esc closes it.
        for item, paged in ((pdf_name, True), (picture_name, False)):
            open_item(app, pid, item)
            viewer = wait_for(app, dialog_named(item))
            check(viewer is not None, "Enter on %s opens its viewer named after it" % item)
            if paged:
                check(wait_for(app, lambda n: n.name == "Page 1 of 2" and showing(n)) is not None,
                      "the PDF viewer reads 'Page 1 of 2'")
                key("Right", pause=1.0)
                check(wait_for(app, lambda n: n.name == "Page 2 of 2" and showing(n), 5) is not None,
                      "Right in the PDF viewer reads 'Page 2 of 2'")
            time.sleep(1.5)
            shot("viewer_%s_light" % ("pdf" if paged else "image"), dialog=True)
            key("Escape", pause=1.0)
            check(wait_gone(app, dialog_named(item)), "Esc closes the viewer of %s" % item)
            focus_window(pid)

        # Delete asks first; Esc keeps the document.
        tab_into(app, "Files grid")
        arrow_to(app, "Files grid", picture_name)
        key("Delete", pause=1.5)
        check(wait_for(app, dialog_named("Delete Medical Bill")) is not None,
              "Delete on a card asks in a dialog named 'Delete Medical Bill'")
        shot("delete_confirm_light", dialog=True)
        key("Escape", pause=1.0)
        check(wait_gone(app, dialog_named("Delete Medical Bill")), "Esc closes the delete confirmation")
        focus_window(pid)
        time.sleep(1.0)
        grid = by_name("Files grid")
        check(grid is not None and any(grid.getChildAtIndex(i).name == picture_name for i in range(grid.childCount)),
              "the document is still there after Esc")

        # The header by Tab and Enter/Space: the date filter (Esc closes it), the view toggle, the theme.
        tab_to(app, "Filter by Date", "push button")
        key("Return", pause=1.5)
        check(wait_for(app, dialog_named("Filter by Date")) is not None, "Enter opens the date filter as a named dialog")
        shot("calendar_light", dialog=True)
        key("Escape", pause=1.0)
        check(wait_gone(app, dialog_named("Filter by Date")), "Esc closes the date filter")
        focus_window(pid)
        tab_to(app, "View: Grid", "push button")
        key("Return", pause=2.0)
        check(wait_for(app, lambda n: n.name == "Files list" and showing(n)) is not None,
              "Enter on the view toggle shows the list")
        shot("list_light")
        tab_to(app, "Switch theme")
        key("space", pause=2.0)
        shot("list_dark")
        tab_to(app, "View: List", "push button")
        key("space", pause=2.0)
        check(wait_for(app, lambda n: n.name == "Files grid" and showing(n)) is not None,
              "Space on the view toggle shows the grid")
        time.sleep(1.5)
        shot("grid_dark")
        for item, name in ((pdf_name, "viewer_pdf_dark"), (picture_name, "viewer_image_dark")):
            open_item(app, pid, item)
            time.sleep(1.5)
            shot(name, dialog=True)
            key("Escape", pause=1.0)
            focus_window(pid)
        tab_into(app, "Files grid")
        arrow_to(app, "Files grid", picture_name)
        key("Delete", pause=1.5)
        shot("delete_confirm_dark", dialog=True)
        key("Escape", pause=1.0)
        focus_window(pid)
        tab_to(app, "Filter by Date", "push button")
        key("Return", pause=1.5)
        shot("calendar_dark", dialog=True)
        key("Escape", pause=1.0)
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
