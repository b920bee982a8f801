# Sourced by the sessions of the window checks. start_display DISPLAY starts a virtual display
# (killed when the session ends; its process id in $xvfb) and the accessibility bus, and points
# Qt at both.
start_display() {
  Xvfb "$1" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=$1
  sleep 1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 1
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
}
