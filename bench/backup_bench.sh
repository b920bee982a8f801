#!/usr/bin/env bash
# Backup and restore of a 1 GB vault against tar | gzip -1 of the same folder, timed whole-process
# by farm-bench in one call each (A and B alternate, the ratio is taken pair by pair).
# Goal: backup and restore each within 2 x the tar | gzip -1 time.
#
# usage: bench/backup_bench.sh [PATH_TO_TALLYWICK_CLI]   (default build/release/tallywick-cli)
#
# Runs in a throwaway home with its own private keyring (scripts/with-keyring); the vault is made
# in a temporary folder and removed afterwards. TALLYWICK_BENCH_MB sets the vault size (1024).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${1:-$root/build/release/tallywick-cli}")
mb=${TALLYWICK_BENCH_MB:-1024}
runs=${TALLYWICK_BENCH_RUNS:-3}

if [ -z "${TALLYWICK_BENCH_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
  mkdir -p "$HOME"
  export TALLYWICK_PRIVATE_KEYRING=1 TALLYWICK_BENCH_INNER="$work" QT_QPA_PLATFORM=offscreen
  exec "$root/scripts/with-keyring" "$0" "$cli"
fi
work=$TALLYWICK_BENCH_INNER
vault=$work/vault
"$cli" --vault "$vault" status >/dev/null

# Documents as a vault holds them: scanned PDFs and photos (already compressed, so random bytes)
# of 200 KB to 6 MB, and a tenth of the bytes as text-heavy PDFs that compress well.
python3 - "$vault" "$mb" <<'PY'
import os, random, sys
vault, total = sys.argv[1], int(sys.argv[2]) << 20
rng = random.Random(31)
text = (b"PATIENT STATEMENT  Service 99213 Office visit  Amount due $125.00  Insurance paid $80.00\n" * 64)
made = n = 0
while made < total:
    size = min(total - made, rng.randint(200 << 10, 6 << 20))
    day = f"2024-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"
    folder = os.path.join(vault, "_BillingDocs", day)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"scan_{n}.pdf"), "wb") as f:
        if n % 10 == 0:
            f.write((text * (size // len(text) + 1))[:size])
        else:
            f.write(os.urandom(size))
    made += size
    n += 1
print(f"vault: {n} documents, {made >> 20} MB", file=sys.stderr)
PY
sync

pass="bench passphrase 123"
out=$work/out; mkdir -p "$out"
echo "== backup: tallywick-cli backup (A) vs tar | gzip -1 (B)"
farm-bench -n "$runs" --timeout 3000 \
  --vs "sh -c 'tar -cf - -C $vault . | gzip -1 > $out/vault.tar.gz'" \
  -- sh -c "printf '%s\n' '$pass' | '$cli' --vault '$vault' backup '$out/vault.twbackup' >/dev/null"

echo "== restore: tallywick-cli restore (A) vs gzip -dc | tar -x (B)"
farm-bench -n "$runs" --timeout 3000 \
  --vs "sh -c 'rm -rf $work/untar && mkdir $work/untar && gzip -dc $out/vault.tar.gz | tar -xf - -C $work/untar'" \
  -- sh -c "rm -rf '$work/restored' && printf '%s\n' '$pass' | '$cli' restore --vault '$work/restored' '$out/vault.twbackup' >/dev/null"
