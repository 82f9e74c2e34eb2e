#!/usr/bin/env bash
# Starts the app under Xvfb with trayer as the tray host, clicks its tray icon to
# open the panel, opens the main window, and writes PNG screenshots into OUTDIR.
# Fails when the tray icon cannot be found or a screenshot comes out blank.
# Usage: screens.sh APP OUTDIR
set -euo pipefail
app=$1
out=$2
mkdir -p "$out"
rm -f "$out"/*.png

for tool in Xvfb trayer xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "screens: $tool is missing" >&2; exit 1; }
done

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# Xvfb picks a free display number itself, so runs side by side never share one.
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
pids+=($!)
read -r -t 10 number <"$fifo" || { echo "screens: Xvfb did not start" >&2; exit 1; }
rm -f "$fifo"
display=":$number"
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

trayer --edge top --align right --widthtype pixel --width 160 --height 28 \
  --transparent false --tint 0x303030 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xwininfo -root -tree | grep -q '"panel": ("panel" "trayer")' && break; sleep 0.1; done

export HOME=${SCREENS_HOME:-$(mktemp -d)}
export XDG_RUNTIME_DIR=$(mktemp -d)
"$app" >"$out/app.log" 2>&1 &
pids+=($!)

# The tray icon is the app's window embedded in trayer's panel.
geom=""
for _ in $(seq 100); do
  geom=$(xwininfo -root -tree | awk '/\("tavimo" "Tavimo\+"\)/ {
      split($(NF-1), wh, /[x+]/); if (wh[1] <= 64 && wh[2] <= 64) { print $NF; exit } }' || true)
  [ -n "$geom" ] && break
  sleep 0.1
done
if [ -z "$geom" ]; then
  echo "screens: the tray icon was not found" >&2
  xwininfo -root -tree >&2
  exit 1
fi
x=$(echo "$geom" | cut -d+ -f2)
y=$(echo "$geom" | cut -d+ -f3)
# A click that lands while the app is still starting is lost; click again when no
# panel has shown after a while, never while one is on its way.
panel=""
for attempt in 1 2 3; do
  xdotool mousemove $((x + 10)) $((y + 10)) click 1
  for _ in $(seq 40); do
    panel=$(xwininfo -root -tree | awk '/"Tavimo\+ panel"/ {print $1}' | head -1)
    [ -n "$panel" ] && xwininfo -id "$panel" | grep -q 'IsViewable' && break 2
    panel=""
    sleep 0.1
  done
done
if [ -z "$panel" ]; then
  echo "screens: clicking the tray icon opened no panel" >&2
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null || echo "screens: process $p has ended" >&2; done
  exit 1
fi
sleep 0.5
import -window "$panel" "$out/panel.png"

# A second launch asks the running app for its main window.
main=$(xwininfo -root -tree | awk '/"Tavimo\+": \("tavimo" "Tavimo\+"\) +1100x760/ {print $1}' | head -1)
if [ -z "$main" ] || ! xwininfo -id "$main" | grep -q IsViewable; then
  "$app" >>"$out/app.log" 2>&1 || true
  for _ in $(seq 50); do
    main=$(xwininfo -root -tree | awk '/"Tavimo\+": \("tavimo" "Tavimo\+"\) +[0-9]+x[0-9]+/ && !/22x/ {print $1}' | head -1)
    [ -n "$main" ] && xwininfo -id "$main" | grep -q IsViewable && break
    main=""
    sleep 0.1
  done
fi
[ -n "$main" ] || { echo "screens: the main window did not open" >&2; exit 1; }
sleep 0.3
import -window "$main" "$out/main.png"
import -window root "$out/desktop.png"

for shot in panel main desktop; do
  # A blank picture has a single colour: its standard deviation is 0.
  sd=$(convert "$out/$shot.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  if awk -v s="$sd" 'BEGIN { exit !(s < 0.002) }'; then
    echo "screens: $shot.png is blank" >&2
    exit 1
  fi
done
echo "screens: wrote $(ls "$out"/*.png | wc -l) screenshots to $out"
