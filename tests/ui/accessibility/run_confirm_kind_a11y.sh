#!/usr/bin/env bash
# Runs confirm_kind_a11y.py (see run_live.sh). Usage: tests/ui/accessibility/run_confirm_kind_a11y.sh [BUILD_DIR]
exec "$(dirname "$0")/run_live.sh" confirm_kind_a11y.py "$@"
