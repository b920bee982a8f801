#!/usr/bin/env bash
# Runs viewer_dialogs_a11y.py (see run_live.sh). Usage: tests/ui/accessibility/run_viewer_dialogs_a11y.sh [BUILD_DIR]
exec "$(dirname "$0")/run_live.sh" viewer_dialogs_a11y.py "$@"
