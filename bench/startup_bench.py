#!/usr/bin/env python3
"""Start-up time of the window: from process start to the first painted frame of the dashboard,
with an existing vault (first run done, database already created). Median of 10 runs.

usage: bench/startup_bench.py [PATH_TO_TALLYWICK]   (default build/release/tallywick)
Run it under scripts/with-keyring on a machine without a desktop keyring.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 10
TARGET_MS = 400


def run_once(exe, env):
    start_us = time.time_ns() // 1000
    proc = subprocess.run([exe], env=env, capture_output=True, text=True, timeout=60)
    for line in proc.stdout.splitlines():
        if line.startswith("first_paint_epoch_us="):
            return (int(line.split("=", 1)[1]) - start_us) / 1000.0
    raise RuntimeError(f"no first-paint line (exit {proc.returncode}): {proc.stderr[-2000:]}")


def main():
    exe = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release/tallywick")
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_DOCUMENTS_DIR": os.path.join(home, "Documents"),
            "TALLYWICK_EXIT_AFTER_FIRST_PAINT": "1",
        })
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
        # An existing vault: the first run is over and the database exists with its key.
        conf = os.path.join(home, ".config", "Tallywick")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "Tallywick.conf"), "w") as f:
            f.write("[General]\nonboarding_firstRunCompleted=true\nonboarding_walkthroughCompleted=true\n")
        run_once(exe, env)  # creates the database and the key; not counted
        times = [run_once(exe, env) for _ in range(RUNS)]
    median = statistics.median(times)
    print("runs (ms): " + ", ".join(f"{t:.1f}" for t in times))
    print(f"startup to first dashboard frame: median {median:.1f} ms (target <= {TARGET_MS} ms)")
    return 0 if median <= TARGET_MS else 1


if __name__ == "__main__":
    sys.exit(main())
