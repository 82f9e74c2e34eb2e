#!/usr/bin/env bash
# Runs view tests of the tray icon with a StatusNotifier host: in real windows under
# Xvfb (Qt takes that protocol only on a desktop platform), on a session bus of the
# run's own, with no desktop's services on it, so the test's stand-in is the only
# watcher and host there.
# Usage: sni-views.sh TEST_BINARY GTEST_FILTER
set -euo pipefail
binary=$1
filter=$2
source "$(dirname "$0")/lib/xsession.sh"
xs_require Xvfb xwininfo dbus-daemon
xs_start_display
xs_start_bus

unset QT_QUICK_BACKEND
export QT_QPA_PLATFORM=xcb
out=$(mktemp)
status=0
"$binary" --gtest_filter="$filter" 2>&1 | tee "$out" || status=$?
# Here every test must run: a skip means the host or the display was not taken.
if grep -q '^\[  SKIPPED \]' "$out"; then status=1; fi
rm -f "$out"
exit $status
