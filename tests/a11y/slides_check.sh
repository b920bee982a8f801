#!/usr/bin/env bash
# Walks the first-run slides of the real window under a virtual display through the accessibility
# bus, as a keyboard and screen-reader user would: on every slide Tab stops only at the buttons
# (no hidden slide is a stop or is shown), Enter on "Next" turns the slide, and the slide in sight
# reads out its title. Screenshots go to $SHOTS (default /tmp/slides-a11y).
# Usage: tests/a11y/slides_check.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build/relwithdebinfo}" && pwd)"
shots="${SHOTS:-/tmp/slides-a11y}"
mkdir -p "$shots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/Documents" "$HOME/.config/Tallywick"
export TALLYWICK_PRIVATE_KEYRING=1 BUILD="$build" SHOTS="$shots" WORK="$work"
exec "$root/scripts/with-keyring" bash "$root/tests/a11y/slides_session.sh"
