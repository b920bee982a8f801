#!/usr/bin/env bash
# Time per clean page through the program's own intake, two builds in one run: a clean generated
# statement and EOB page (tests/tools/make_varied_documents.py) imported with `import --yes` into a
# throwaway vault by each build in turn, A and B alternating, median of the runs.
#
# usage: bench/clean_page_time.sh CLI_A CLI_B [RUNS]   (RUNS: 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
a=$(realpath "$1")
b=$(realpath "$2")
runs=${3:-5}
if [ -z "${TALLYWICK_BENCH_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
  mkdir -p "$HOME"
  export TALLYWICK_PRIVATE_KEYRING=1 TALLYWICK_BENCH_INNER="$work" QT_QPA_PLATFORM=offscreen
  "$root/scripts/with-keyring" "$0" "$a" "$b" "$runs"
  exit $?
fi
work=$TALLYWICK_BENCH_INNER
/usr/bin/python3 - "$root" "$work" "$a" "$b" "$runs" <<'PY'
import json, os, random, statistics, subprocess, sys, time
root, work, a, b, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
sys.path.insert(0, os.path.join(root, "tests", "tools"))
import make_varied_documents as m
pages = []
for family in ["statement_table", "eob_one_row"]:
    doc, _ = m.FAMILIES[family](random.Random("clean-" + family))
    path = os.path.join(work, family + ".png")
    doc.page.img.save(path)
    pages.append(path)
times = {a: [], b: []}
for r in range(runs):
    for cli in (a, b) if r % 2 == 0 else (b, a):
        vault = os.path.join(work, "vault-%d-%d" % (r, cli == a))
        subprocess.run([cli, "--vault", vault, "status"], capture_output=True)
        for page in pages:
            started = time.monotonic()
            subprocess.run([cli, "--vault", vault, "import", "--yes", page], stdin=subprocess.DEVNULL,
                           capture_output=True)
            times[cli].append(time.monotonic() - started)
ma, mb = statistics.median(times[a]), statistics.median(times[b])
print("A %s: median %.2f s per clean page" % (a, ma))
print("B %s: median %.2f s per clean page" % (b, mb))
print("B / A = %.3f" % (mb / ma))
PY
