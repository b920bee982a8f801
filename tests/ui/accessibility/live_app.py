"""What the accessibility scripts share: a test program that shows its windows live, found on the
accessibility bus and walked as a screen reader walks it.

A live test program waits for the environment variable it is given to name a folder, writes
"ready" there once its windows are shown, and ends when "done" appears.
"""
import os
import subprocess
import time

import pyatspi


def find_app(binary, deadline):
    """The application of the test program `binary` on the bus, or None by the deadline."""
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name and (binary in app.name or app.name == "Tallywick"):
                return app
        time.sleep(0.3)
    return None


def walk(node, depth=0):
    """Every node below `node` (itself first) with its depth."""
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def windows(app):
    """The application's windows by name."""
    return {app.getChildAtIndex(i).name: app.getChildAtIndex(i) for i in range(app.childCount)}


def window_named(app, title, failures):
    """The application's window named `title`, announced; None, with the failure noted, when there
    is none."""
    by_name = windows(app)
    win = by_name.get(title)
    if win is None:
        failures.append(f"no window named {title!r} in {sorted(by_name)}")
    else:
        print(f"== {title} ({win.getRoleName()})")
    return win


def run_live(build, workdir, binary, folder_variable, check, arguments=(), settle=1.5):
    """Starts tests/`binary` of `build` with `folder_variable` naming `workdir`, waits until its
    windows are shown, calls check(app, failures), which appends what fails, and ends the program.
    Prints the failures; returns the exit status."""
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1")
    env[folder_variable] = workdir
    proc = subprocess.Popen([os.path.join(build, "tests", binary), *arguments], env=env)
    failures = []
    try:
        deadline = time.time() + 40
        while not os.path.exists(os.path.join(workdir, "ready")) and time.time() < deadline:
            time.sleep(0.2)
        time.sleep(settle)
        app = find_app(binary, time.time() + 20)
        if app is None:
            print("FAIL: the application never appeared on the accessibility bus")
            return 1
        check(app, failures)
    finally:
        open(os.path.join(workdir, "done"), "w").close()
        proc.wait(timeout=30)
    print()
    for f in failures:
        print("FAIL:", f)
    print("OK" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0
