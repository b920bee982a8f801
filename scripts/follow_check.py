"""The window under Xvfb following the command-line tool (see follow-check)."""
import os
import subprocess
import sys
import time

import pyatspi
from PIL import Image, ImageDraw, ImageFont

OUT = os.environ["FOLLOW_CHECK_OUT"]
APP = os.environ["FOLLOW_CHECK_APP"]
CLI = os.environ["FOLLOW_CHECK_CLI"]
DOCS = os.environ["FOLLOW_CHECK_DOCS"]
DISPLAY = ":96"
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


def walk(node, depth=0, limit=40):
    if node is None or depth > limit:
        return
    yield node
    try:
        for i in range(node.childCount):
            yield from walk(node.getChildAtIndex(i), depth + 1, limit)
    except Exception:
        return


def showing(n):
    return n.getState().contains(pyatspi.STATE_SHOWING)


def find(app, pred):
    for n in walk(app):
        try:
            if pred(n):
                return n
        except Exception:
            pass
    return None


def wait_for(app, pred, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        n = find(app, pred)
        if n is not None:
            return n
        time.sleep(0.2)
    return None


def app_root(timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        for a in pyatspi.Registry.getDesktop(0):
            if a is not None and a.name and "tallywick" in a.name.lower():
                return a
        time.sleep(0.5)
    raise SystemExit("the window never appeared on the accessibility bus")


def press(app, name):
    button = wait_for(app, lambda n: n.name == name and n.getRoleName() == "push button" and showing(n))
    if button is None:
        raise SystemExit("no button %r" % name)
    button.queryAction().doAction(0)
    time.sleep(1.5)


def cli(*args):
    r = subprocess.run([CLI] + list(args), capture_output=True, text=True)
    check(r.returncode == 0, "tallywick-cli %s" % " ".join(os.path.basename(a) for a in args))
    return r


def grid_names(app):
    grid = find(app, lambda n: n.name == "Files grid" and showing(n))
    return sorted(grid.getChildAtIndex(i).name for i in range(grid.childCount)) if grid else []


def main():
    bill = document("bill.png", ["Maple Grove Clinic", "DATE OF SERVICE: 03/12/2024", "99213 Office visit $125.00",
                                 "AMOUNT DUE: $125.00"])
    eobs = [document("eob-%d.png" % i, ["Evergreen Health Plan", "EXPLANATION OF BENEFITS", "THIS IS NOT A BILL",
                                        "Provider: Maple Grove Clinic", "Date of service: 03/12/2024",
                                        "Amount billed: $125.00", "Allowed amount: $%d.00" % (90 - i),
                                        "Plan paid: $70.00", "Patient responsibility: $%d.00" % (20 - i)])
            for i in range(2)]
    cli("status")  # the vault, its database and its key, made before the window opens

    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1440x900x24", "-nolisten", "tcp"])
    time.sleep(1.5)
    os.environ["DISPLAY"] = DISPLAY
    app_proc = subprocess.Popen([APP], env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
    try:
        app = app_root()
        time.sleep(3)
        press(app, "My Items")
        shot("1_my_items_before_import")
        before = grid_names(app)
        print("grid before:", before, flush=True)

        # The tool imports while My items is on screen.
        t0 = time.time()
        cli("import", "--yes", bill, *eobs)
        shown = None
        while time.time() - t0 < 30:
            names = grid_names(app)
            if any(n.startswith("Bulk Upload") for n in names):
                shown = time.time()
                break
            time.sleep(0.1)
        check(shown is not None, "My items shows the tool's batch without being reopened")
        time.sleep(1.5)
        shot("2_my_items_after_cli_import")
        print("grid after:", grid_names(app), flush=True)

        # The findings view is open while the tool audits.
        press(app, "Flags & Summaries")
        time.sleep(1.0)
        shot("3_findings_before_cli_audit")
        cli("audit")
        card = wait_for(app, lambda n: "Bill ID: #" in (n.name or "") and showing(n), 10)
        check(card is not None, "the findings view shows the tool's findings without being reopened")
        time.sleep(1.5)
        shot("4_findings_after_cli_audit")

        press(app, "Dashboard")
        time.sleep(1.5)
        shot("5_dashboard_after_cli")
        r = subprocess.run([CLI, "check"], capture_output=True, text=True)
        check(r.returncode == 0, "tallywick-cli check after the import: exit 0 (%s)" % r.stdout.replace("\n", " ")[:200])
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
