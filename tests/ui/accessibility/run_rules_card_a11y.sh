#!/usr/bin/env bash
# Runs rules_card_a11y.py (see run_live.sh). Usage: tests/ui/accessibility/run_rules_card_a11y.sh [BUILD_DIR]
exec "$(dirname "$0")/run_live.sh" rules_card_a11y.py "$@"
