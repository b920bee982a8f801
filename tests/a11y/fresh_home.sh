#!/usr/bin/env bash
# What the window checks share: a home of their own whose introduction slides were seen, a
# private keyring, and SESSION (a script beside this one) run inside the keyring's session bus
# with BUILD, SHOTS and WORK set. Screenshots go to $SHOTS (default SHOTS_DEFAULT).
# Usage: tests/a11y/fresh_home.sh SESSION SHOTS_DEFAULT [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
session=$1
shots="${SHOTS:-$2}"
build="$(cd "${3:-$root/build/relwithdebinfo}" && pwd)"
mkdir -p "$shots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/Documents" "$HOME/.config/Tallywick"
# The slides were seen on an earlier run.
printf '{\n "onboarding_firstRunCompleted": "true",\n "onboarding_walkthroughCompleted": "true"\n}\n' \
  >"$HOME/.config/Tallywick/Tallywick.json"
export TALLYWICK_PRIVATE_KEYRING=1 BUILD="$build" SHOTS="$shots" WORK="$work"
exec "$root/scripts/with-keyring" bash "$root/tests/a11y/$session"
