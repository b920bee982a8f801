#!/usr/bin/env python3
"""Start-up time of the window: from process start to the first painted frame of the dashboard,
with an existing vault (first run done, database already created). Median of 10 runs, then the
same with a keyring that answers only after 1 s: the first frame must not wait for it.

usage: bench/startup_bench.py [PATH_TO_TALLYWICK]   (default build/release/tallywick)

Runs in a throwaway home with its own private keyring (scripts/with-keyring), so the user's
preferences, vault and keyring are never touched.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 10
TARGET_MS = 400
SLOW_KEYRING_MS = 1000
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run_once(exe, env=None):
    start_us = time.time_ns() // 1000
    proc = subprocess.run([exe], capture_output=True, text=True, timeout=60, env=env)
    for line in proc.stdout.splitlines():
        if line.startswith("first_paint_epoch_us="):
            return (int(line.split("=", 1)[1]) - start_us) / 1000.0
    raise RuntimeError(f"no first-paint line (exit {proc.returncode}): {proc.stderr[-2000:]}")


def measure(exe):
    run_once(exe)  # creates the database and its key; not counted
    times = [run_once(exe) for _ in range(RUNS)]
    median = statistics.median(times)
    print("runs (ms): " + ", ".join(f"{t:.1f}" for t in times))
    print(f"startup to first dashboard frame: median {median:.1f} ms (target <= {TARGET_MS} ms)")

    slow_env = dict(os.environ, TALLYWICK_KEYRING_DELAY_MS=str(SLOW_KEYRING_MS))
    slow = [run_once(exe, slow_env) for _ in range(RUNS)]
    slow_median = statistics.median(slow)
    print("runs with a keyring answering after %d ms (ms): " % SLOW_KEYRING_MS
          + ", ".join(f"{t:.1f}" for t in slow))
    print(f"startup to first dashboard frame, slow keyring: median {slow_median:.1f} ms "
          f"(target <= {TARGET_MS} ms: the frame does not wait for the keyring)")
    return 0 if median <= TARGET_MS and slow_median <= TARGET_MS else 1


def main():
    exe = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/release/tallywick"))
    if os.environ.get("TALLYWICK_BENCH_INNER"):
        return measure(exe)
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_DOCUMENTS_DIR": os.path.join(home, "Documents"),
            "TALLYWICK_EXIT_AFTER_FIRST_PAINT": "1",
            "TALLYWICK_BENCH_INNER": "1",
            "TALLYWICK_PRIVATE_KEYRING": "1",
            "TALLYWICK_KEYRING_PASSWORD": "startup-bench",
        })
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
        # An existing vault: the first run is over.
        conf = os.path.join(home, ".config", "Tallywick")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "Tallywick.json"), "w") as f:
            f.write('{"onboarding_firstRunCompleted": "true", "onboarding_walkthroughCompleted": "true"}\n')
        cmd = [os.path.join(ROOT, "scripts/with-keyring"), sys.executable, os.path.abspath(__file__), exe]
        return subprocess.run(cmd, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
