#!/usr/bin/env bash
# Starts the app under Xvfb (trayer as the tray host) and prints its CPU share and
# resident memory after SECONDS (60) at rest with the panel closed, then the same
# with the panel open; trayer's figures over the same spans stand beside them.
# QT_QUICK_BACKEND (for example opengl) is passed to the app to compare scene graphs.
# TAVIMO_IDLE_PROCESSES=N first spawns sleeping processes until the machine has N
# (ended by pid afterwards), as a desktop with many idle daemons and apps has.
# top's reading of the app over the same span stands beside the app's own ticks.
# TAVIMO_IDLE_SETTLE=N waits N seconds after the tray icon shows before the first span,
# so that span leaves out the start (the first read of every process, the updaters'
# first checks 60 s in) and shows the app as it stays.
# Usage: bench-idle.sh [APP] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-${TAVIMO_BUILD_DIR:-$root/build}/Tavimo+.app/bin/tavimo}
seconds=${2:-60}
source "$root/scripts/lib/xsession.sh"
xs_require Xvfb trayer xdotool xwininfo top

processes() { find /proc -maxdepth 1 -name '[0-9]*' 2>/dev/null | wc -l; }
sleepers=()
end_sleepers() {
  xs_stop
  [ ${#sleepers[@]} -eq 0 ] || { kill "${sleepers[@]}" 2>/dev/null || true; wait "${sleepers[@]}" 2>/dev/null || true; }
}
trap end_sleepers EXIT
want=${TAVIMO_IDLE_PROCESSES:-0}
while [ "$(processes)" -lt "$want" ]; do
  for _ in $(seq $((want - $(processes)))); do sleep 100000 & sleepers+=($!); done
done

log=$(mktemp)
xs_start_display
xs_start_tray 0x303030
xs_start_app "$app" "$log"
pid=${xs_apps[0]}
geom=$(xs_tray_icon) || { echo "bench-idle: the tray icon was not found" >&2; cat "$log" >&2; exit 1; }

ticks() { # user + system clock ticks of a process, read after its name
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
resident_mb() {
  awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"
}
hz=$(getconf CLK_TCK)

# One span at rest: CPU share over it and resident memory at its end.
measure() {
  local what=$1 a0 t0 a1 t1
  local top
  top=$(mktemp)
  a0=$(ticks "$pid"); t0=$(ticks "$xs_tray")
  # top's second frame is the share over the span.
  top -b -n 2 -d "$seconds" -p "$pid" >"$top" &
  sleep "$seconds"
  a1=$(ticks "$pid"); t1=$(ticks "$xs_tray")
  wait $!
  awk -v w="$what" -v s="$seconds" -v hz="$hz" -v a=$((a1 - a0)) -v t=$((t1 - t0)) \
      -v ar="$(resident_mb "$pid")" -v tr="$(resident_mb "$xs_tray")" \
      -v top="$(awk -v p="$pid" '$1 == p { v = $9 } END { print v }' "$top")" 'BEGIN {
    printf "bench-idle: %-12s app CPU %5.2f %% (top: %s %%)  resident %6.1f MB   (trayer: CPU %5.2f %%  resident %5.1f MB)\n",
      w, 100 * a / (hz * s), top, ar, 100 * t / (hz * s), tr }'
  rm -f "$top"
  echo "bench-idle: $(processes) processes, load average $(cut -d' ' -f1-3 /proc/loadavg)"
}

settle=${TAVIMO_IDLE_SETTLE:-0}
echo "bench-idle: scene graph ${QT_QUICK_BACKEND:-software (the default)}, ${seconds} s per span, $(nproc) cores, ${settle} s settled first"
sleep "$settle"
measure "panel closed"
x=$(echo "$geom" | cut -d+ -f2); y=$(echo "$geom" | cut -d+ -f3)
xs_open_panel $((x + 10)) $((y + 10)) >/dev/null || { echo "bench-idle: the panel did not open" >&2; exit 1; }
measure "panel open"
rm -f "$log"
