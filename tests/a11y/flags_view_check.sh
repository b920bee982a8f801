#!/usr/bin/env bash
# Drives the real window under a virtual display through the accessibility bus, as a screen
# reader would: a vault filled by `tallywick-cli import` with a rules file, then in the window
# "Flags & Summaries", Run Audit by keyboard, the same flags as `tallywick-cli flags`, and
# Export Report writing the PDF. Screenshots go to $SHOTS (default /tmp/flags-a11y).
# Usage: tests/a11y/flags_view_check.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build/relwithdebinfo}" && pwd)"
shots="${SHOTS:-/tmp/flags-a11y}"
mkdir -p "$shots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/Documents" "$HOME/.config/Tallywick"
# The slides were seen on an earlier run.
printf '{\n "onboarding_firstRunCompleted": "true",\n "onboarding_walkthroughCompleted": "true"\n}\n' \
  >"$HOME/.config/Tallywick/Tallywick.json"
export TALLYWICK_PRIVATE_KEYRING=1 BUILD="$build" SHOTS="$shots" WORK="$work"
exec "$root/scripts/with-keyring" bash "$root/tests/a11y/flags_view_session.sh"
