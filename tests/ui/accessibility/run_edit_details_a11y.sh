#!/usr/bin/env bash
# Runs edit_details_a11y.py (see run_live.sh). Usage: tests/ui/accessibility/run_edit_details_a11y.sh [BUILD_DIR]
exec "$(dirname "$0")/run_live.sh" edit_details_a11y.py "$@"
