#!/usr/bin/env bash
# Fields read right on generated bills, statements, EOBs, remittances and receipts in twelve layout
# families (tests/tools/make_varied_documents.py), through the program's own intake: every page is
# imported on its own with `tallywick-cli import --yes` into a throwaway vault and `show` reads back
# what was stored. Reported for the families held out of tuning and for the tuning ones apart.
#
# usage: bench/generated_fields.sh [PATH_TO_TALLYWICK_CLI] [PER_FAMILY] [SEED]
#        (defaults: build/release/tallywick-cli, 3, 37)
# Runs in a throwaway home with a private keyring (scripts/with-keyring). Set
# TALLYWICK_BENCH_VERBOSE=1 to list every field read wrong.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${1:-$root/build/release/tallywick-cli}")
per_family=${2:-3}
seed=${3:-37}

if [ -z "${TALLYWICK_BENCH_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
  mkdir -p "$HOME"
  export TALLYWICK_PRIVATE_KEYRING=1 TALLYWICK_BENCH_INNER="$work" QT_QPA_PLATFORM=offscreen
  "$root/scripts/with-keyring" "$0" "$cli" "$per_family" "$seed"
  exit $?
fi
work=$TALLYWICK_BENCH_INNER
/usr/bin/python3 "$root/tests/tools/make_varied_documents.py" "$work/docs" "$per_family" "$seed"

/usr/bin/python3 - "$cli" "$work/docs" "$work/vault" <<'PY'
import collections, json, os, subprocess, sys, time

cli, docs, vault = sys.argv[1:4]
verbose = os.environ.get("TALLYWICK_BENCH_VERBOSE") == "1"

def run(*args):
    p = subprocess.run([cli, "--vault", vault, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return p.returncode, p.stdout

run("status")
seen = set()
right = collections.Counter()
printed = collections.Counter()
wrong_by_family = collections.defaultdict(list)
started = time.monotonic()
for name in sorted(f for f in os.listdir(docs) if f.endswith(".json")):
    with open(os.path.join(docs, name), encoding="utf-8") as f:
        truth = json.load(f)
    run("import", "--yes", os.path.join(docs, truth["file"]))
    code, out = run("list")
    items = json.loads(out) if code == 0 else []
    new = [i for i in items if i.get("id") not in seen]
    seen.update(i.get("id") for i in items)
    shown = {}
    if new:
        code, out = run("show", str(new[0]["id"]))
        shown = json.loads(out) if code == 0 else {}
    fields = shown.get("fields") or {}
    eob = shown.get("eob") or {}
    group = "held-out" if truth["heldOut"] else "tuning"
    checks = [("kind", "eob" if truth["kind"] == "eob" else "bill", shown.get("kind"))]
    date_read = shown.get("serviceDateRead", True)
    checks.append(("serviceDate", truth.get("serviceDate"), shown.get("serviceDate") if date_read else None))
    if truth["kind"] == "eob":
        for key, got in [("billedCents", "amountBilled"), ("allowedCents", "allowed"), ("planPaidCents", "planPaid"),
                         ("patientShareCents", "patientResponsibility")]:
            checks.append((key, truth[key], eob.get(got)))
        lines = [l for l in eob.get("lines", []) if not l.get("summary")]
        for i, t in enumerate(truth["lines"]):
            g = lines[i] if i < len(lines) else {}
            for key, got in [("date", "date"), ("code", "code"), ("billedCents", "billed"),
                             ("allowedCents", "allowed"), ("planPaidCents", "paid"),
                             ("patientShareCents", "patient_responsibility")]:
                checks.append(("line {} {}".format(i + 1, key), t[key], g.get(got)))
    else:
        for key in ["amountCents", "amountDueCents"]:
            if key in truth:
                checks.append((key, truth[key], fields.get(key)))
    stem = name[:-5]
    bad = []
    for field, expected, got in checks:
        printed[group] += 1
        printed[truth["family"]] += 1
        if expected == got:
            right[group] += 1
            right[truth["family"]] += 1
        else:
            bad.append("{}: expected {}, read {}".format(field, expected, got))
    wrong_by_family[truth["family"]] += [stem + " " + b for b in bad]
    print("{} {}: {} of {} ({}){}".format("ok" if not bad else "--", stem, len(checks) - len(bad), len(checks),
                                         truth["fault"], "" if not verbose or not bad else "\n    " + "\n    ".join(bad)),
          flush=True)
families = sorted({k for k in printed if k not in ("held-out", "tuning")})
for fam in families:
    print("  {:<20} {:>3} of {:>3}".format(fam, right[fam], printed[fam]))
for group in ["held-out", "tuning"]:
    if printed[group]:
        print("{} families: {} of {} fields right ({:.1f} %)".format(group, right[group], printed[group],
                                                                 100.0 * right[group] / printed[group]))
print("{:.0f} s".format(time.monotonic() - started))
PY
