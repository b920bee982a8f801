#!/usr/bin/env bash
# Runs one of the accessibility scripts beside it under a virtual X server with a private session
# bus and the accessibility bus. Usage: tests/ui/accessibility/run_live.sh SCRIPT [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
script="$here/$1"
build="$(cd "${2:-$here/../../../build/relwithdebinfo}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  sleep 1
  /usr/bin/python3 "$0" "$1" "$2"
' "$script" "$build" "$work/live"
