#!/usr/bin/env bash
# Times the main window's opening as a user sees it: from the click on the panel's
# "Full screen" button to the main window shown on screen and to it filling the screen,
# under Xvfb with trayer as the tray host and openbox as the window manager (full screen
# is the window manager's to grant; without openbox only the first figure is taken). Each run starts the app in a home of its own, waits until the launch's own
# showing of the main window is over, opens the panel with a click on the tray icon and
# clicks the button. With a second program (an earlier build) the two take turns, A B A B
# ..., so a machine whose speed drifts weighs on both alike. Prints every run and the
# medians; the window tree is polled every few milliseconds, so figures carry that much
# slack.
# Usage: bench-mainwindow.sh APP [RUNS] [BASELINE_APP]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-${TAVIMO_BUILD_DIR:-$root/build}/Tavimo+.app/bin/tavimo}
runs=${2:-9}
baseline=${3:-}
source "$root/scripts/lib/xsession.sh"
xs_require Xvfb trayer xwininfo xdotool dbus-daemon import convert
wm=""
command -v openbox >/dev/null && wm=openbox

homes=()
wm_pid=""
cleanup() {
  [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
  xs_stop
  [ ${#homes[@]} -eq 0 ] || rm -rf "${homes[@]}"
}
trap cleanup EXIT

xs_start_display
xs_start_bus
xs_start_tray 0x303030
if [ -n "$wm" ]; then
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
fi
log=$(mktemp)
homes+=("$log")
screen=$(xwininfo -root | awk '/geometry/ { split($2, g, "+"); print g[1] }')

# The app's main window ("Tavimo+", larger than a tray icon) when it is viewable; with
# FULL, only once it covers the whole screen.
main_shown() {
  local id size
  read -r id size < <(xwininfo -root -tree 2>/dev/null | awk '/"Tavimo\+": \("tavimo" "Tavimo\+"\)/ {
      split($(NF-1), wh, /[x+]/); if (wh[1] > 64 && wh[2] > 64) { print $1, wh[1] "x" wh[2]; exit } }') || true
  [ -n "$id" ] && { [ -z "${1:-}" ] || [ "$size" = "$screen" ]; } && xs_panel_viewable "$id"
}

# One opening with PROGRAM: seconds from the click to the main window in $seconds, to
# the window filling the screen in $full_seconds (empty without a window manager).
one_run() {
  local program=$1 t0 t1 home icon panel at px py
  home=$(mktemp -d)
  homes+=("$home")
  SCREENS_HOME=$home
  export SCREENS_HOME
  xs_start_app "$program" "$log"
  local pid=${xs_apps[-1]}
  icon=$(xs_tray_icon) || { echo "bench-mainwindow: no icon from $program" >&2; cat "$log" >&2; exit 1; }
  # The launch shows the main window and closes it again; the run starts after that.
  for _ in $(seq 100); do main_shown && break; sleep 0.05; done
  for _ in $(seq 100); do main_shown || break; sleep 0.05; done
  sleep 1
  local wh=${icon%%+*} xy=${icon#*+}
  panel=$(xs_open_panel $((${xy%%+*} + ${wh%%x*} / 2)) $((${xy#*+} + ${wh#*x} / 2))) ||
    { echo "bench-mainwindow: the panel did not open" >&2; exit 1; }
  at=""
  for _ in $(seq 20); do
    at=$(xs_full_screen_button "$panel") || true
    [ -n "$at" ] && break
    sleep 0.2
  done
  [ -n "$at" ] || { echo "bench-mainwindow: no full-screen button in the panel" >&2; exit 1; }
  px=$(xwininfo -id "$panel" | awk '/Absolute upper-left X/ {print $4}')
  py=$(xwininfo -id "$panel" | awk '/Absolute upper-left Y/ {print $4}')
  xdotool mousemove $((px + ${at% *})) $((py + ${at#* }))
  sleep 0.3
  t0=$EPOCHREALTIME
  xdotool click 1
  for _ in $(seq 4000); do main_shown && break; done
  t1=$EPOCHREALTIME
  main_shown || { echo "bench-mainwindow: no main window from $program" >&2; exit 1; }
  full_seconds=""
  if [ -n "$wm" ]; then
    for _ in $(seq 4000); do main_shown full && break; done
    full_seconds=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }')
    main_shown full || { echo "bench-mainwindow: the main window of $program did not fill the screen" >&2; exit 1; }
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  xs_apps=("${xs_apps[@]:0:${#xs_apps[@]}-1}")
  seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }')
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

a_times=()
b_times=()
a_full=()
b_full=()
echo "bench-mainwindow: $runs runs each, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$runs"); do
  one_run "$app"
  a="$seconds${full_seconds:+, full screen $full_seconds}"
  a_times+=("$seconds")
  [ -z "$full_seconds" ] || a_full+=("$full_seconds")
  if [ -n "$baseline" ]; then
    one_run "$baseline"
    b="$seconds${full_seconds:+, full screen $full_seconds}"
    b_times+=("$seconds")
    [ -z "$full_seconds" ] || b_full+=("$full_seconds")
    echo "bench-mainwindow: run $i: $a s (baseline $b s)"
  else
    echo "bench-mainwindow: run $i: $a s"
  fi
done
am=$(printf '%s\n' "${a_times[@]}" | median)
echo "bench-mainwindow: click to main window, median $am s (min $(printf '%s\n' "${a_times[@]}" | sort -n | head -1), max $(printf '%s\n' "${a_times[@]}" | sort -n | tail -1))"
[ ${#a_full[@]} -eq 0 ] || echo "bench-mainwindow: click to full screen, median $(printf '%s\n' "${a_full[@]}" | median) s"
if [ -n "$baseline" ]; then
  bm=$(printf '%s\n' "${b_times[@]}" | median)
  echo "bench-mainwindow: baseline, median $bm s (min $(printf '%s\n' "${b_times[@]}" | sort -n | head -1), max $(printf '%s\n' "${b_times[@]}" | sort -n | tail -1))"
  [ ${#b_full[@]} -eq 0 ] || echo "bench-mainwindow: baseline click to full screen, median $(printf '%s\n' "${b_full[@]}" | median) s"
fi
echo "bench-mainwindow: load average $(cut -d' ' -f1-3 /proc/loadavg)"
