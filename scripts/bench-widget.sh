#!/usr/bin/env bash
# What the desktop widget costs: two copies of the app on one Xvfb display, each with
# a home of its own, one with the widget shown ("widgetOn") and one without, measured
# over the same SECONDS (60) after a settling time, so the load of a shared machine
# falls on both alike. Prints each copy's CPU share from its clock ticks, with top's
# reading over the same span beside it. Goal: the copy with the widget uses at most
# 0.3 % of a core more than the one without. ROUNDS (1) spans follow one another.
# Usage: bench-widget.sh [APP] [SECONDS] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-${TAVIMO_BUILD_DIR:-$root/build}/Tavimo+.app/bin/tavimo}
seconds=${2:-60}
rounds=${3:-1}
source "$root/scripts/lib/xsession.sh"
xs_require Xvfb xdotool xwininfo top

# A home whose settings show the widget or not.
home_with() {
  local home
  home=$(mktemp -d)
  mkdir -p "$home/.config/Tavimo"
  printf '[General]\nwidgetOn=%s\nwidgetX=100\nwidgetY=100\n' "$1" >"$home/.config/Tavimo/com.larkmoor.tavimo.ini"
  echo "$home"
}
log=$(mktemp)
xs_start_display
SCREENS_HOME=$(home_with true) xs_start_app "$app" "$log"
SCREENS_HOME=$(home_with false) xs_start_app "$app" "$log"
shown=${xs_apps[0]}
hidden=${xs_apps[1]}

widget=""
for _ in $(seq 100); do
  widget=$(xdotool search --onlyvisible --name '^Tavimo\+ widget$' 2>/dev/null || true)
  [ -n "$widget" ] && break
  sleep 0.1
done
[ -n "$widget" ] || { cat "$log" >&2; echo "bench-widget: the widget did not show" >&2; exit 1; }
[ "$(wc -l <<<"$widget")" -eq 1 ] || { echo "bench-widget: more than one widget shows" >&2; exit 1; }
[ "$(xdotool getwindowpid "$widget" 2>/dev/null || echo "$shown")" = "$shown" ] ||
  { echo "bench-widget: the widget belongs to the wrong copy" >&2; exit 1; }

ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# Both copies start, read their settings and sample once: measure after that.
sleep 15

echo "bench-widget: ${seconds} s per span, $(nproc) cores, scene graph ${QT_QUICK_BACKEND:-software (the default)}"
status=0
for round in $(seq "$rounds"); do
  top_out=$(mktemp)
  echo "bench-widget: load average before $(cut -d' ' -f1-3 /proc/loadavg)"
  s0=$(ticks "$shown"); h0=$(ticks "$hidden")
  # top's second frame is the share over the span.
  top -b -n 2 -d "$seconds" -p "$shown,$hidden" >"$top_out" &
  sleep "$seconds"
  s1=$(ticks "$shown"); h1=$(ticks "$hidden")
  wait $!
  top_of() { awk -v p="$1" '$1 == p { v = $9 } END { print v }' "$top_out"; }
  line=$(awk -v s=$((s1 - s0)) -v h=$((h1 - h0)) -v hz="$hz" -v secs="$seconds" -v r="$round" \
      -v ts="$(top_of "$shown")" -v th="$(top_of "$hidden")" 'BEGIN {
    ws = 100 * s / (hz * secs); wh = 100 * h / (hz * secs)
    printf "bench-widget: round %d: widget shown %.2f %% (top %s %%), hidden %.2f %% (top %s %%), difference %.2f %% of a core (goal at most 0.30)\n",
      r, ws, ts, wh, th, ws - wh
  }')
  echo "$line"
  echo "bench-widget: load average after $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v d="$(sed 's/.*difference \([-0-9.]*\) %.*/\1/' <<<"$line")" 'BEGIN { exit !(d <= 0.30) }' ||
    { echo "bench-widget: MISSED in round $round"; status=1; }
  rm -f "$top_out"
done
rm -f "$log"
exit $status
