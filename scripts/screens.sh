#!/usr/bin/env bash
# Starts the app under Xvfb with trayer as the tray host and writes PNG screenshots
# into OUTDIR: the tray on a light and on a dark tray background, the panel opened
# by a click on the tray icon, and the main window opened by the panel's full-screen
# button. Fails when the tray icon cannot be found or does not stand out from either
# tray (3:1), when the panel does not close on a click outside it or on Escape, when
# the full-screen button does not bring up the main window (and close the panel), or
# when a screenshot comes out blank. Then pictures every tab of the panel and of the
# main window in Simple and Geek mode, light and dark (scripts/lib/tabtour.sh), and
# the Disk tab in Geek mode finding big files and a duplicate in a home that has them,
# on this 1440x900 screen and on a 1366x768 one with the tray at the top and at the
# bottom, and, there with the tray at the top, the Boost tab in Geek mode with Away
# Mode on. Fails when the panel's window leaves the screen or lies over the tray, or
# when its footer is cut.
# Usage: screens.sh APP OUTDIR
set -euo pipefail
app=$1
out=$2
mkdir -p "$out"
rm -f "$out"/*.png "$out/app.log"
source "$(dirname "$0")/lib/xsession.sh"
xs_require Xvfb trayer xdotool xwininfo import convert

fail() {
  echo "screens: $*" >&2
  exit 1
}

# The tray icon's pixels against the tray around them (the commonest colour): at
# least a third of the pixels that differ from the tray, and no fewer than 12,
# must reach a contrast of 3:1 to it (relative luminance as WCAG defines it).
icon_contrast() {
  local shot=$1 what=$2
  convert "$shot" -alpha off -depth 8 txt:- | awk -v what="$what" '
    function lin(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
    function lum(r, g, b) { return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) }
    function abs(v) { return v < 0 ? -v : v }
    NR > 1 {
      split($0, f, /[(),]/)
      n++; r[n] = f[3]; g[n] = f[4]; b[n] = f[5]
      key = f[3] "," f[4] "," f[5]
      if (++count[key] > best) { best = count[key]; tray = n }
    }
    END {
      lt = lum(r[tray], g[tray], b[tray])
      for (i = 1; i <= n; i++) {
        if (abs(r[i] - r[tray]) + abs(g[i] - g[tray]) + abs(b[i] - b[tray]) <= 24) continue
        visible++
        l = lum(r[i], g[i], b[i])
        ratio = l > lt ? (l + 0.05) / (lt + 0.05) : (lt + 0.05) / (l + 0.05)
        if (ratio >= 3) strong++
      }
      printf "screens: tray icon on the %s tray (%d,%d,%d): %d of %d pixels at 3:1 or more\n",
        what, r[tray], g[tray], b[tray], strong, visible
      exit !(strong >= 12 && 3 * strong >= visible)
    }'
}
check_contrast() {
  icon_contrast "$1" "$2" || fail "the tray icon does not stand out from the $2 tray"
}

capture_tray() {
  local what=$1
  # A new tray host takes the icon in a moment after it starts, and draws it a moment
  # later, and on a busy machine it can be caught half drawn: capture until the
  # picture holds the whole icon, and judge the last capture. The app reads the new
  # tray's colour a few times in the first seconds after the tray takes the icon.
  sleep 0.5
  geom=$(xs_tray_icon) || { xwininfo -root -tree >&2; fail "the tray icon was not found"; }
  for _ in $(seq 60); do
    import -window root -crop "$geom" +repage "$out/tray-$what.png"
    [ "$(convert "$out/tray-$what.png" -format '%k' info:)" -gt 1 ] &&
      icon_contrast "$out/tray-$what.png" "$what" >/dev/null && break
    sleep 0.2
  done
  check_contrast "$out/tray-$what.png" "$what"
}

xs_start_display
xs_start_tray 0xefefef
xs_start_app "$app" "$out/app.log"
capture_tray light
xs_start_tray 0x303030
capture_tray dark
x=$(echo "$geom" | cut -d+ -f2)
y=$(echo "$geom" | cut -d+ -f3)

open_panel() {
  xs_open_panel $((x + 10)) $((y + 10)) || {
    for p in "${xs_apps[@]}"; do kill -0 "$p" 2>/dev/null || echo "screens: the app has ended" >&2; done
    fail "clicking the tray icon opened no panel"
  }
}
panel_closes() {
  for _ in $(seq 200); do xs_panel_viewable "$1" || return 0; sleep 0.1; done
  return 1
}

# Whether the rectangles W1 H1 X1 Y1 and W2 H2 X2 Y2 share a pixel.
overlaps() {
  (($3 < $7 + $5 && $7 < $3 + $1 && $4 < $8 + $6 && $8 < $4 + $2))
}
# The panel's window (from its geometry) lies inside the screen, and off the tray's
# row and the icon it opened from (ICON, the icon's rectangle WxH+X+Y).
panel_in_place() {
  local panel=$1 what=$2 icon=$3 px py pw ph sw sh tray rect w h x y
  read -r px py pw ph < <(xwininfo -id "$panel" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
      /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
  read -r sw sh < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
  echo "screens: panel ${pw}x${ph}+${px}+${py} on ${sw}x${sh}, $what"
  ((px >= 0 && py >= 0 && px + pw <= sw && py + ph <= sh)) || fail "the panel leaves the screen: $what"
  tray=$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {print $(NF-1); exit}')
  for rect in "$tray" "$icon"; do
    [ -n "$rect" ] || continue
    read -r w h x y < <(echo "$rect" | tr 'x+' '  ')
    overlaps "$pw" "$ph" "$px" "$py" "$w" "$h" "$x" "$y" && fail "the panel lies over the tray ($rect): $what"
  done
  footer_in_place "$panel" "$what" "$sw" "$sh"
}

# The panel's footer (the Mac's kind, the desktop-matching switch and Quit) in a
# picture of the window's bottom rows: the rows drawn under the line that sets it off,
# as "TOP BOTTOM LINE" (rows of that picture). Fails when no such line shows.
footer_rows() {
  local panel=$1 width=$2 rows=$3 height=$4
  import -window "$panel" -crop "${width}x${rows}+0+$((height - rows))" +repage png:- |
    convert png:- -alpha off -depth 8 txt:- | awk -v rows="$rows" '
    NR > 1 { split($1, xy, /[,:]/); c[xy[1], xy[2]] = $3 }
    # The panel draws its content 340 wide inside an inset of 16 on its ground.
    function ground_row(y,   x) { for (x = 16; x < 356; x++) if (c[x, y] != ground) return 0; return 1 }
    END {
      ground = c[4, 0]
      # The line over the footer: one row of a colour of its own across the content,
      # between rows of the ground.
      for (y = rows - 2; y > 0 && !line; y--) {
        if (c[16, y] == ground || !ground_row(y - 1) || !ground_row(y + 1)) continue
        for (x = 17; x < 356 && c[x, y] == c[16, y]; x++);
        if (x == 356) line = y
      }
      if (!line) exit 1
      for (y = line + 1; y < rows; y++) if (!ground_row(y)) { if (!top) top = y; bottom = y }
      if (!top) exit 1
      print top, bottom, line
    }'
}

# The footer lies whole inside the panel's window, above the panel's bottom inset of
# 16, and so inside the screen (SW x SH) as the window does.
footer_in_place() {
  local panel=$1 what=$2 sw=$3 sh=$4 px py pw ph rows top bottom line fx fy fh
  read -r px py pw ph < <(xwininfo -id "$panel" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
      /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
  rows=$((ph < 120 ? ph : 120))
  # A panel that has just opened or grown draws its content a moment later; on a busy
  # machine many moments later (the bound is for a panel that never draws it).
  for _ in $(seq 150); do
    read -r top bottom line < <(footer_rows "$panel" "$pw" "$rows" "$ph") && break
    sleep 0.2
  done
  [ -n "$top" ] || fail "the panel's footer was not found: $what"
  fx=$((px + 16))
  fy=$((py + ph - rows + top))
  fh=$((bottom - top + 1))
  echo "screens: footer 340x${fh}+${fx}+${fy}, the panel's inset under it $((rows - 1 - bottom)) rows, $what"
  ((rows - 1 - bottom >= 16 && fy >= 0 && fy + fh <= sh && fx + 340 <= sw)) ||
    fail "the panel's footer is cut (340x${fh}+${fx}+${fy} in ${pw}x${ph}+${px}+${py}): $what"
}

# The middle of the lowest small button at the end of the content's rows, as "X Y" in
# the panel's window: a box 16 to 32 rows high whose border ends at x 346 (the content,
# 340 wide, inside the panel's inset of 16, less its right border), 28 to 120 wide. The
# ground is the panel's own at the row's start. A card ends there too, but is higher; a
# wide button is wider. Only the tab's own rows count, under the mode row (the
# full-screen button, 172 down).
find_button() {
  import -window "$1" png:- | convert png:- -alpha off -depth 8 txt:- | awk '
    NR > 1 { split($1, xy, /[,:]/); x = xy[1]; c[x, xy[2]] = $3; if (xy[2] > h) h = xy[2] }
    END {
      start = -1
      for (y = 0; y <= h + 1; y++) {
        if (y <= h && c[344, y] != c[4, y]) { if (start < 0) start = y; continue }
        if (start > 200 && y - start >= 16 && y - start <= 32) {
          # Its fill, in the row under its top border that no title reaches, from its
          # left border to its right one.
          top = start + 2
          for (left = 330; left > 16 && c[left - 1, top] == c[330, top]; left--);
          if (c[330, top] != c[4, top] && left <= 318 && left > 226) found = 331 " " int((start + y) / 2)
        }
        start = -1
      }
      if (found == "") exit 1
      print found
    }'
}

# The Disk tab in Geek mode, "Big files & duplicates" and "Find", over a home that has
# two big files of the same content and an installer: pictured as
# OUTDIR/panel-NAME-disk-find.png once the search has shown them. The panel keeps its
# place at every step. Leaves the panel in Simple mode on the Boost tab.
disk_find() {
  local panel=$1 name=$2 wx wy h before after last at row
  mkdir -p "$HOME/Downloads" "$HOME/Movies"
  # Space taken on the disk, not sparse: the search counts allocated sizes. Gone at the
  # end, or when the script ends early.
  seeded=("$HOME/Downloads/film.mov" "$HOME/Movies/film copy.mov" "$HOME/Downloads/setup.dmg")
  trap 'rm -f "${seeded[@]}"; xs_stop' EXIT
  fallocate -l 320M "${seeded[0]}"
  fallocate -l 320M "${seeded[1]}"
  fallocate -l 30M "${seeded[2]}"
  tt_click "$panel" 107 172
  tt_click "$panel" 229 113
  panel_in_place "$panel" "$name, Disk tab in Geek mode" "$geom"
  wx=$(xwininfo -id "$panel" | awk '/Absolute upper-left X/ {print $4}')
  wy=$(xwininfo -id "$panel" | awk '/Absolute upper-left Y/ {print $4}')
  h=$(xwininfo -id "$panel" | awk '/Height:/ {print $2}')
  # Scrolled to its end, the tab shows "Big files & duplicates" last, its Find button at
  # the right. Rows above it can still grow (a new home's first drive-speed test), so the
  # button is looked for in a picture each time, and clicked where two pictures agree.
  at=""
  for _ in $(seq 40); do
    xdotool mousemove $((wx + 186)) $((wy + h / 2)) click --repeat 60 --delay 5 5
    last=$at
    at=$(find_button "$panel") || true
    [ -n "$at" ] && [ "$at" = "$last" ] && break
    sleep 0.25
  done
  [ -n "$at" ] && [ "$at" = "$last" ] || fail "the Find button of the Disk tab was not found ($name)"
  row=$(( ${at#* } - 20 ))
  before=$(import -window "$panel" -crop 372x40+0+$row +repage png:- | md5sum)
  xdotool mousemove $((wx + ${at% *})) $((wy + ${at#* })) click 1
  # The search shows its results in a moment: the pictures change, then hold for a
  # while (the count of files checked can stand still for a moment on its way).
  last=""
  still=0
  for _ in $(seq 60); do
    sleep 0.5
    xdotool mousemove $((wx + 186)) $((wy + h / 2)) click --repeat 60 --delay 5 5
    after=$(import -window "$panel" png:- | md5sum)
    if [ "$after" = "$last" ]; then ((++still < 4)) || break; else still=0; fi
    last=$after
  done
  [ "$(import -window "$panel" -crop 372x40+0+$row +repage png:- | md5sum)" != "$before" ] ||
    fail "the Find button of the Disk tab was not hit ($name)"
  xdotool mousemove $((wx + 186)) $((wy + h / 2)) click --repeat 80 --delay 5 5
  panel_in_place "$panel" "$name, Disk tab in Geek mode with big files found" "$geom"
  tt_shoot "$panel" "$out/panel-$name-disk-find.png"
  rm -f "${seeded[@]}"
  tt_click "$panel" 37 172
  tt_click "$panel" 56 113
}

# The panel's height.
panel_height() { xwininfo -id "$1" | awk '/Height:/ {print $2}'; }

# A click at the middle of the panel's content, DY rows above the line over its footer.
click_over_footer() {
  local panel=$1 dy=$2 h rows top bottom line
  h=$(panel_height "$panel")
  rows=$((h < 120 ? h : 120))
  read -r top bottom line < <(footer_rows "$panel" 372 "$rows" "$h") || fail "the panel's footer was not found"
  tt_click "$panel" 186 $((h - rows + line - dy))
}

# Away Mode in Geek mode on the Boost tab, over a load the app takes for its target:
# the card, taller than the buttons it takes the place of, must leave the footer whole.
# Pictured as OUTDIR/panel-NAME-away.png. Away Mode boosts its target and holds every
# other busy process of its user back until it stops: so the app runs as a user of this
# run's own, a number no account and no process has, which may change none but the
# run's own load. Only root can start it so; run by anyone else, the step is left out
# rather than hold that user's work back.
away_mode() {
  local name=$1 home load panel before h uid
  local -a user=()
  if [ "$(id -u)" != 0 ]; then
    echo "screens: Away Mode not pictured ($name): only root can run it as a user of its own"
    return 0
  fi
  uid=$((61000 + $$ % 4000))
  while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null || pgrep -u "$uid" >/dev/null; do
    uid=$((uid + 1))
  done
  xs_tempdir home
  chown "$uid:$uid" "$home"
  user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups --)
  # A load whose program is named as an AI tool is one the app takes for a target; it
  # ends by itself. It runs at the usual priority: on a machine whose cores are all busy
  # a lowered one would get too little of a core to look busy.
  cp "$(command -v sh)" "$home/whisper"
  "${user[@]}" timeout 180 "$home/whisper" -c 'while :; do :; done' &
  load=$!
  trap 'kill "$load" 2>/dev/null; xs_stop' EXIT
  (
    xs_use_home "$home"
    XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=xcb exec "${user[@]}" "$app" >>"$out/app.log" 2>&1
  ) &
  xs_apps+=($!)
  geom=$(xs_tray_icon) || fail "the tray icon was not found ($name, Away Mode)"
  x=$(echo "$geom" | cut -d+ -f2)
  y=$(echo "$geom" | cut -d+ -f3)
  sleep 2
  panel=$(xs_open_panel $((x + 10)) $((y + 10))) || panel=$(open_panel)
  tt_click "$panel" 107 172
  tt_click "$panel" 56 113
  before=$(panel_height "$panel")
  # "Boost On Away Mode" ends 14 above the line over the footer; it waits for the app
  # to find its target, which takes longer on a busy machine. The card takes the place
  # of both buttons, and the panel grows.
  for _ in $(seq 90); do
    click_over_footer "$panel" 22
    h=$(panel_height "$panel")
    ((h > before + 60)) && break
  done
  ((h > before + 60)) || fail "Boost On Away Mode did not start ($name: the panel stayed ${h} high)"
  panel_in_place "$panel" "$name, Boost tab in Geek mode, Away Mode on" "$geom"
  tt_shoot "$panel" "$out/panel-$name-away.png"
  # "Stop Boost On Away Mode" ends 12 inside the card.
  click_over_footer "$panel" 34
  for _ in $(seq 20); do (($(panel_height "$panel") == before)) && break; sleep 0.1; done
  (($(panel_height "$panel") == before)) || fail "Stop Boost On Away Mode left Away Mode on ($name)"
  xdotool key Escape
  panel_closes "$panel" || fail "Escape left the panel open ($name, Away Mode)"
  for p in "${xs_apps[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  xs_apps=()
  kill "$load" 2>/dev/null || true
  wait "$load" 2>/dev/null || true
  trap xs_stop EXIT
}

panel=$(open_panel)
sleep 0.5
import -window "$panel" "$out/panel.png"
panel_in_place "$panel" "opened from the tray at the top" "$geom"

# A menu-bar panel closes on a click anywhere outside it, and on Escape.
xdotool mousemove 200 600 click 1
panel_closes "$panel" || fail "a click outside the panel left it open"
sleep 0.4
panel=$(open_panel)
sleep 0.3
xdotool key Escape
panel_closes "$panel" || fail "Escape left the panel open"

# The app's window named "Tavimo+" that is larger than a tray icon, once it is on
# screen: its id and size ("ID WxH").
main_window() {
  local found=""
  for _ in $(seq 300); do
    found=$(xwininfo -root -tree | awk '/"Tavimo\+": \("tavimo" "Tavimo\+"\)/ {
        split($(NF-1), wh, /[x+]/); if (wh[1] > 64 && wh[2] > 64) { print $1, wh[1] "x" wh[2]; exit } }')
    [ -n "$found" ] && xs_panel_viewable "${found%% *}" && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
# The panel's full-screen button opens the main window. The button is
# the first thing in the panel's right half drawn in a strong orange (its title, in
# whichever shade of the accent orange reads on the panel): the Boost tab card to its
# left, the gauges below it.
panel=$(open_panel)
find_full_screen_button() {
  import -window "$panel" "$out/panel-full-screen-button.png"
  xs_full_screen_button "$panel"
}
# The panel draws its content a moment after it shows.
at=""
for _ in $(seq 20); do
  at=$(find_full_screen_button) || true
  [ -n "$at" ] && break
  sleep 0.2
done
[ -n "$at" ] || fail "the full-screen button was not found in the panel"
px=$(xwininfo -id "$panel" | awk '/Absolute upper-left X/ {print $4}')
py=$(xwininfo -id "$panel" | awk '/Absolute upper-left Y/ {print $4}')
xdotool mousemove $((px + ${at% *})) $((py + ${at#* })) click 1
found=$(main_window) || fail "the full-screen button opened no main window"
main=${found%% *}
panel_closes "$panel" || fail "the panel stayed open beside the main window"
# Full screen itself is the window manager's to grant, and Xvfb runs none here: the
# window keeps its own size.
sleep 0.5
import -window "$main" "$out/main.png"

# A second launch asks the running app for its main window.
QT_QPA_PLATFORM=xcb "$app" >>"$out/app.log" 2>&1 || true
main_window >/dev/null || fail "the main window did not open"
import -window root "$out/desktop.png"

# Every tab of the panel and of the main window in both modes, in the light scheme the
# app started in, then in a dark one (the app started again with a dark palette).
source "$(dirname "$0")/lib/tabtour.sh"
tt_tour_main "$main" light
panel=$(open_panel)
tt_tour_panel "$panel" light
disk_find "$panel" 1440x900-top
xdotool key Escape
for p in "${xs_apps[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
xs_apps=()
xs_tempdir dark_config
tt_dark_scheme "$dark_config"
QT_QPA_PLATFORMTHEME=qt6ct SCREENS_CONFIG_HOME=$dark_config xs_start_app "$app" "$out/app.log"
geom=$(xs_tray_icon) || fail "the tray icon was not found in the dark scheme"
x=$(echo "$geom" | cut -d+ -f2)
y=$(echo "$geom" | cut -d+ -f3)
# The app builds its windows once its icon shows: on a busy machine a click that soon
# can be lost, so the panel gets a second chance.
sleep 2
panel=$(xs_open_panel $((x + 10)) $((y + 10))) || panel=$(open_panel)
tt_tour_panel "$panel" dark
xdotool key Escape
QT_QPA_PLATFORM=xcb "$app" >>"$out/app.log" 2>&1 || true
found=$(main_window) || fail "the main window did not open in the dark scheme"
tt_tour_main "${found%% *}" dark

for shot in panel main desktop; do
  # A blank picture has a single colour: its standard deviation is 0.
  sd=$(convert "$out/$shot.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$sd" 'BEGIN { exit !(s < 0.002) }' && fail "$shot.png is blank"
done
# The app ends before the display it draws on: it never sees its X connection break.
xs_stop
if grep -qi 'connection broke\|XIO' "$out/app.log"; then
  fail "the app lost its display before it ended"
fi

# A smaller screen, where the Disk tab in Geek mode needs all the room there is: with
# the tray at the top, then at the bottom, each time a new app that has not searched yet.
xs_start_display 1366x768
for edge in top bottom; do
  xs_start_tray 0xefefef "$edge"
  xs_start_app "$app" "$out/app.log"
  geom=$(xs_tray_icon) || fail "the tray icon was not found on the 1366x768 screen ($edge)"
  x=$(echo "$geom" | cut -d+ -f2)
  y=$(echo "$geom" | cut -d+ -f3)
  sleep 2
  panel=$(xs_open_panel $((x + 10)) $((y + 10))) || panel=$(open_panel)
  sleep 0.5
  panel_in_place "$panel" "1366x768, opened from the tray at the $edge" "$geom"
  disk_find "$panel" "1366x768-$edge"
  xdotool key Escape
  panel_closes "$panel" || fail "Escape left the panel open (1366x768)"
  for p in "${xs_apps[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  xs_apps=()
  [ "$edge" = bottom ] || away_mode "1366x768-$edge"
done
xs_stop
echo "screens: wrote $(ls "$out"/*.png | wc -l) screenshots to $out"
