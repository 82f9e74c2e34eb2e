#!/usr/bin/env bash
# Pictures of the app on a desktop whose tray is a StatusNotifier host with its panel
# along the bottom of the screen (a test host of our own, under Xvfb, on a session bus
# of the run's own): the whole screen with the panel opened by a click on the icon,
# and the panel alone. Fails when the icon does not show in the host, when the click
# opens no panel, or when the panel is not just over the icon inside the work area.
# Usage: sni-screens.sh APP HOST OUTDIR   (HOST: the build's status_notifier_host)
set -euo pipefail
app=$1
host=$2
out=$3
mkdir -p "$out"
source "$(dirname "$0")/lib/xsession.sh"
xs_require Xvfb xwininfo xdotool xprop import dbus-daemon

fail() {
  echo "sni-screens: $*" >&2
  exit 1
}

xs_start_display
xs_start_bus
hostlog=$(mktemp)
QT_QPA_PLATFORM=xcb "$host" >"$hostlog" 2>&1 &
xs_apps+=($!)
for _ in $(seq 50); do xwininfo -root -tree | grep -q '"StatusNotifier host panel"' && break; sleep 0.1; done
xs_start_app "$app" "$out/sni-app.log"

icon=""
for _ in $(seq 100); do
  icon=$(awk '/^icon / { print $2, $3; exit }' "$hostlog")
  [ -n "$icon" ] && break
  sleep 0.1
done
[ -n "$icon" ] || { cat "$hostlog" >&2; fail "the icon did not show in the host"; }
x=${icon% *}
y=${icon#* }
panel=$(xs_open_panel "$x" "$y") || fail "clicking the icon opened no panel"
sleep 0.5
import -window root "$out/sni-bottom-panel.png"
import -window "$panel" "$out/sni-panel.png"

# Just over the icon, inside the work area (the screen less the host's panel).
read -r px py pw ph < <(xwininfo -id "$panel" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
  /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
work=$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
read -r wx wy ww wh <<<"$work"
echo "sni-screens: icon at $x,$y; panel ${pw}x${ph} at $px,$py; work area ${ww}x${wh} at $wx,$wy"
[ $((py + ph)) -le $((wy + wh)) ] || fail "the panel runs over the host's panel"
[ $((py + ph)) -le "$y" ] && [ $((y - py - ph)) -le 24 ] || fail "the panel is not just over the icon"
[ "$px" -ge "$wx" ] && [ $((px + pw)) -le $((wx + ww)) ] || fail "the panel is outside the screen"
