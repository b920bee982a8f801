#!/usr/bin/env bash
# Walks the dashboard home of the real window under a virtual display through the accessibility
# bus, as a screen reader would: an empty vault (the first steps and what an audit does), then a
# vault filled by `tallywick-cli import` and audited by `tallywick-cli audit` (every figure named
# by what it counts, the same counts as the command-line tool, Tab from top to bottom, a figure
# opening My items narrowed to its documents). Screenshots go to $SHOTS (default /tmp/home-a11y).
# Usage: tests/a11y/dashboard_home_check.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build/relwithdebinfo}" && pwd)"
shots="${SHOTS:-/tmp/home-a11y}"
mkdir -p "$shots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/Documents" "$HOME/.config/Tallywick"
# The slides were seen on an earlier run.
printf '{\n "onboarding_firstRunCompleted": "true",\n "onboarding_walkthroughCompleted": "true"\n}\n' \
  >"$HOME/.config/Tallywick/Tallywick.json"
export TALLYWICK_PRIVATE_KEYRING=1 BUILD="$build" SHOTS="$shots" WORK="$work"
exec "$root/scripts/with-keyring" bash "$root/tests/a11y/dashboard_home_session.sh"
