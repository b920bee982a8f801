#!/usr/bin/env bash
# Drives the real window under a virtual display through the accessibility bus, as a screen
# reader would: a vault filled by `tallywick-cli import` with a rules file, then in the window
# "Findings", Run Audit by keyboard, the same flags as `tallywick-cli flags`, and
# Export Report writing the PDF. Screenshots go to $SHOTS (default /tmp/flags-a11y).
# Usage: tests/a11y/flags_view_check.sh [BUILD_DIR]
exec "$(dirname "$0")/fresh_home.sh" flags_view_session.sh /tmp/flags-a11y "$@"
