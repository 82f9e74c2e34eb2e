#!/usr/bin/env bash
# Starts the app under Xvfb with the desktop widget switched on and checks it as the
# X server sees it: kept above other windows and on every workspace, the keyboard focus
# left with the window that had it, and a drag with the pointer moving the widget and
# storing its new place. No window manager runs, so the widget follows the pointer itself.
# Usage: widget-x11.sh APP OUTDIR
set -euo pipefail
app=$1
out=$2
mkdir -p "$out"
rm -f "$out/widget-app.log"
source "$(dirname "$0")/lib/xsession.sh"
xs_require Xvfb xdotool xprop xwininfo xmessage import

fail() {
  echo "widget-x11: $*" >&2
  exit 1
}

xs_start_display
xs_tempdir home
ini="$home/.config/Tavimo/com.larkmoor.tavimo.ini"
mkdir -p "$(dirname "$ini")"
printf '[General]\nwidgetOn=true\nwidgetX=100\nwidgetY=100\n' >"$ini"

# A window that holds the keyboard focus before the widget comes.
xmessage -geometry 300x100+50+50 "focus holder" &
holder_pid=$!
trap 'kill $holder_pid 2>/dev/null || true; xs_stop' EXIT
holder=""
for _ in $(seq 50); do holder=$(xdotool search --class Xmessage 2>/dev/null | head -1 || true); [ -n "$holder" ] && break; sleep 0.1; done
[ -n "$holder" ] || fail "the focus holder did not show"
xdotool windowfocus --sync "$holder"
focus_before=$(xdotool getwindowfocus)

SCREENS_HOME=$home xs_start_app "$app" "$out/widget-app.log"
widget=""
for _ in $(seq 100); do
  widget=$(xdotool search --onlyvisible --name '^Tavimo\+ widget$' 2>/dev/null | head -1 || true)
  [ -n "$widget" ] && break
  sleep 0.1
done
[ -n "$widget" ] || { cat "$out/widget-app.log" >&2; fail "the widget did not show"; }

state=$(xprop -id "$widget" _NET_WM_STATE _NET_WM_DESKTOP)
echo "widget-x11: $state"
grep -q '_NET_WM_STATE_ABOVE' <<<"$state" || fail "the widget is not kept above"
grep -q '_NET_WM_STATE_STICKY' <<<"$state" || fail "the widget is not on every workspace"
grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$state" || fail "the widget shows in the taskbar"
[ "$(xdotool getwindowfocus)" = "$focus_before" ] || fail "the widget took the focus when it showed"

# Where the window is, then a drag by (150, 100) from a point on the card's background.
eval "$(xdotool getwindowgeometry --shell "$widget")"
x0=$X
y0=$Y
sleep 0.5
import -window root -crop 460x190+$((x0 - 15))+$((y0 - 15)) +repage "$out/widget.png" || true
xdotool mousemove $((x0 + 200)) $((y0 + 30)) mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove $((x0 + 200 + 30 * step)) $((y0 + 30 + 20 * step)); sleep 0.05; done
xdotool mouseup 1
moved=""
for _ in $(seq 50); do
  eval "$(xdotool getwindowgeometry --shell "$widget")"
  if [ "$X" -eq $((x0 + 150)) ] && [ "$Y" -eq $((y0 + 100)) ]; then moved=1; break; fi
  sleep 0.1
done
[ -n "$moved" ] || fail "the drag moved the widget from $x0,$y0 to $X,$Y, not by 150,100"
[ "$(xdotool getwindowfocus)" = "$focus_before" ] || fail "the widget took the focus on a click"

# The stored origin: x as the window's, y up from the screen's bottom (900) to the lower-left corner.
want_x=$((x0 + 150))
want_y=$((900 - (y0 + 100) - 158))
stored=""
for _ in $(seq 50); do
  if grep -q "^widgetX=$want_x\$" "$ini" && grep -q "^widgetY=$want_y\$" "$ini"; then stored=1; break; fi
  sleep 0.1
done
[ -n "$stored" ] || { cat "$ini" >&2; fail "the new place ($want_x, $want_y) was not stored"; }
echo "widget-x11: moved from $x0,$y0 by 150,100; stored ($want_x, $want_y)"
