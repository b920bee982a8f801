#!/usr/bin/env bash
# The amount due the program stores for real shop receipts nobody here wrote, against the total
# printed on them: every image of ../shared/receipts-dev (beside the repository) is imported on its
# own with `tallywick-cli import --yes` into a throwaway vault, and `show` reads back what was
# stored ("amountDueCents" in "fields"; "amountCents" is listed beside it). The receipts are
# third-party data: they stay out of the repository and are only read where they lie.
#
# usage: bench/receipts_amount_due.sh [PATH_TO_TALLYWICK_CLI] [RECEIPTS_DIR]
#        (defaults: build/release/tallywick-cli, ../shared/receipts-dev)
# Prints one line per receipt and the count right; exits 0 without measuring when the folder is
# absent. Runs in a throwaway home with a private keyring (scripts/with-keyring).
# TALLYWICK_RECEIPTS_BATCH=1 imports all images in one `import --yes` call instead (the batch path,
# which stores each reading without the confirm step) and finds them by name with `show`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${1:-$root/build/release/tallywick-cli}")
receipts=${2:-$root/../shared/receipts-dev}

if [ ! -d "$receipts/img" ] || [ ! -d "$receipts/key" ]; then
  echo "receipts_amount_due: no receipts at $receipts (img/ and key/); nothing measured"
  exit 0
fi
receipts=$(realpath "$receipts")

if [ -z "${TALLYWICK_BENCH_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
  mkdir -p "$HOME"
  export TALLYWICK_PRIVATE_KEYRING=1 TALLYWICK_BENCH_INNER="$work" QT_QPA_PLATFORM=offscreen
  "$root/scripts/with-keyring" "$0" "$cli" "$receipts"
  exit $?
fi

python3 - "$cli" "$receipts" "$TALLYWICK_BENCH_INNER/vault" "${TALLYWICK_RECEIPTS_BATCH:-0}" <<'PY'
import json, os, re, subprocess, sys, time

cli, receipts, vault, batch = sys.argv[1:5]
batch = batch == "1"

def run(*args):
    p = subprocess.run([cli, "--vault", vault, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr

run("status")
images = sorted(f for f in os.listdir(os.path.join(receipts, "img")) if not f.startswith("."))
right_due = right_amount = 0
seen = set()
started = time.monotonic()
by_name = {}
if batch:
    run("import", "--yes", *(os.path.join(receipts, "img", n) for n in images))
    for i in range(1, len(images) + 10):
        code, out, err = run("show", str(i))
        if code == 0:
            shown = json.loads(out)
            by_name[shown.get("name")] = shown.get("fields") or {}
for name in images:
    stem = os.path.splitext(name)[0]
    with open(os.path.join(receipts, "key", stem + ".json"), encoding="utf-8") as f:
        printed = round(float(re.sub(r"[^0-9.]", "", json.load(f)["total"])) * 100)
    due = amount = None
    if batch:
        fields = by_name.get(name, {})
        due, amount = fields.get("amountDueCents"), fields.get("amountCents")
    else:
        run("import", "--yes", os.path.join(receipts, "img", name))
        code, out, err = run("list")
        items = json.loads(out) if code == 0 else []
        new = [i for i in items if i.get("id") not in seen]
        seen.update(i.get("id") for i in items)
        if new:
            code, out, err = run("show", str(new[0]["id"]))
            fields = (json.loads(out).get("fields") or {}) if code == 0 else {}
            due, amount = fields.get("amountDueCents"), fields.get("amountCents")
    right_due += due == printed
    right_amount += amount == printed
    mark = "ok " if due == printed else "-- "
    print(f"{mark}{stem}: printed {printed}, amount due {due}, amount {amount}", flush=True)
print(f"amount due right on {right_due} of {len(images)} receipts (amount right on {right_amount});"
      f" {time.monotonic() - started:.0f} s")
PY
