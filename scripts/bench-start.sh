#!/usr/bin/env bash
# Times the app's start as a user sees it: from the moment the program is started to
# its icon embedded in the tray (its window taken into trayer's panel and mapped), under
# Xvfb with trayer as the tray host. Each run has a home of its own (a first start) and
# the app is ended before the next. With a second program (an earlier build), the two
# take turns, A B A B ..., so a machine whose speed drifts weighs on both alike.
# Prints every run and the medians; the time to the icon is read by polling the window
# tree every few milliseconds, so figures carry that much slack. The apps run on a
# session bus of the run's own, as on a desktop (no bus at all would have each start
# a bus of its own).
# Usage: bench-start.sh APP [RUNS] [BASELINE_APP]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-${TAVIMO_BUILD_DIR:-$root/build}/Tavimo+.app/bin/tavimo}
runs=${2:-11}
baseline=${3:-}
source "$root/scripts/lib/xsession.sh"
xs_require Xvfb trayer xwininfo dbus-daemon

homes=()
cleanup() {
  xs_stop
  [ ${#homes[@]} -eq 0 ] || rm -rf "${homes[@]}"
}
trap cleanup EXIT

xs_start_display
xs_start_bus
xs_start_tray 0x303030
log=$(mktemp)
homes+=("$log")

# The app's icon window once it is a child of the tray's panel (indented below the
# root's own children in the tree) and viewable.
icon_embedded() {
  local id
  id=$(xwininfo -root -tree | awk '/\("tavimo" "Tavimo\+"\)/ {
      match($0, /^ */); split($(NF-1), wh, /[x+]/)
      if (RLENGTH > 5 && wh[1] <= 64 && wh[2] <= 64) { print $1; exit } }')
  [ -n "$id" ] && xs_panel_viewable "$id"
}

# One start of PROGRAM: seconds from its start to its icon in the tray, in $seconds.
one_run() {
  local program=$1 t0 t1 home
  home=$(mktemp -d)
  homes+=("$home")
  SCREENS_HOME=$home
  export SCREENS_HOME
  t0=$EPOCHREALTIME
  xs_start_app "$program" "$log"
  local pid=${xs_apps[-1]}
  for _ in $(seq 4000); do
    icon_embedded && break
    kill -0 "$pid" 2>/dev/null || { echo "bench-start: $program ended early" >&2; cat "$log" >&2; exit 1; }
  done
  t1=$EPOCHREALTIME
  icon_embedded || { echo "bench-start: no icon from $program" >&2; exit 1; }
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  xs_apps=("${xs_apps[@]:0:${#xs_apps[@]}-1}")
  # The tray drops the icon once its window is gone; the next run starts on an empty tray.
  for _ in $(seq 100); do icon_embedded || break; sleep 0.02; done
  seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }')
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

a_times=()
b_times=()
echo "bench-start: $runs runs each, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$runs"); do
  one_run "$app"
  a=$seconds
  a_times+=("$a")
  if [ -n "$baseline" ]; then
    one_run "$baseline"
    b=$seconds
    b_times+=("$b")
    echo "bench-start: run $i: $a s (baseline $b s)"
  else
    echo "bench-start: run $i: $a s"
  fi
done
am=$(printf '%s\n' "${a_times[@]}" | median)
echo "bench-start: start to tray icon, median $am s (min $(printf '%s\n' "${a_times[@]}" | sort -n | head -1), max $(printf '%s\n' "${a_times[@]}" | sort -n | tail -1))"
if [ -n "$baseline" ]; then
  bm=$(printf '%s\n' "${b_times[@]}" | median)
  echo "bench-start: baseline, median $bm s (min $(printf '%s\n' "${b_times[@]}" | sort -n | head -1), max $(printf '%s\n' "${b_times[@]}" | sort -n | tail -1))"
fi
echo "bench-start: load average $(cut -d' ' -f1-3 /proc/loadavg)"
