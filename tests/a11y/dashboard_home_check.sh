#!/usr/bin/env bash
# Walks the dashboard home of the real window under a virtual display through the accessibility
# bus, as a screen reader would: an empty vault (the first steps and what an audit does), then a
# vault filled by `tallywick-cli import` and audited by `tallywick-cli audit` (every figure named
# by what it counts, the same counts as the command-line tool, Tab from top to bottom, a figure
# opening My items narrowed to its documents). Screenshots go to $SHOTS (default /tmp/home-a11y).
# Usage: tests/a11y/dashboard_home_check.sh [BUILD_DIR]
exec "$(dirname "$0")/fresh_home.sh" dashboard_home_session.sh /tmp/home-a11y "$@"
