#!/usr/bin/env bash
# The inside of slides_check.sh: one session bus holds the keyring and the accessibility bus.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
Xvfb :59 -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=:59
sleep 1
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
sleep 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$BUILD/tallywick" >"$WORK/app.log" 2>&1 &
app=$!
sleep 4
status=0
/usr/bin/python3 "$here/slides_check.py" "$SHOTS" || status=$?
kill $app 2>/dev/null || true
wait $app 2>/dev/null || true
exit $status
