#!/usr/bin/env bash
# Runs view tests once more on the OpenGL scene graph, in real windows under Xvfb
# with Mesa's software rasteriser, as a desktop with a GPU draws them. The offscreen
# run of the same tests draws with the software scene graph and never reaches the
# OpenGL render loop (its own thread, a surface made again each time a closed
# window shows), so faults there show only in this run.
# Exits 77 (skipped) when no window can be drawn with OpenGL on this machine.
# Usage: gl-views.sh TEST_BINARY GTEST_FILTER
set -euo pipefail
binary=$1
filter=$2
source "$(dirname "$0")/lib/xsession.sh"
xs_require Xvfb xwininfo
xs_start_display

unset QT_QUICK_BACKEND
export QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl LIBGL_ALWAYS_SOFTWARE=1

probe=$("$binary" --gtest_filter='OpenGLSceneGraph.*' 2>&1) || true
if ! grep -q '^\[       OK \] OpenGLSceneGraph\.' <<<"$probe"; then
  echo "gl-views: no window draws with OpenGL here; skipped" >&2
  grep -E 'SKIPPED|Failure|rhi|RHI|GL' <<<"$probe" | head -5 >&2 || true
  exit 77
fi
"$binary" --gtest_filter="$filter"
