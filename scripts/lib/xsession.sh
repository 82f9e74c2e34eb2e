# A display of its own for scripts that run the app as a person sees it: Xvfb,
# trayer as the tray host, the app on that display. Source this file; it sets an
# EXIT trap that ends the app first, then the tray, then Xvfb.
#
#   xs_start_display [WxH]    Xvfb on a free display number, 1440x900 unless told;
#                             exports DISPLAY
#   xs_start_bus              a session bus of the run's own, no desktop's services on
#                             it; exports DBUS_SESSION_BUS_ADDRESS
#   xs_start_tray COLOUR [EDGE]  trayer with that background (0xRRGGBB) along the top
#                             or the bottom EDGE (top unless told), ending any earlier one
#   xs_start_app APP LOG      the app, on this display whatever QT_QPA_PLATFORM the caller set,
#                             with a home (SCREENS_HOME when set), XDG folders in it (the
#                             configuration in SCREENS_CONFIG_HOME when set) and a runtime
#                             folder of its own
#   xs_use_home DIR [CONFIG]  exports HOME as DIR and the XDG folders in it (the
#                             configuration in CONFIG when given)
#   xs_tempdir NAME           a new folder, its path in the variable NAME, removed by xs_stop
#   xs_tray_icon              prints the tray icon's geometry (WxH+X+Y); fails when none shows
#   xs_open_panel X Y         clicks the tray icon at X,Y; prints the panel's window id
#   xs_panel_viewable ID      the panel window is on screen

xs_xvfb=""
xs_tray=""
xs_bus=""
xs_bus_dir=""
xs_apps=()
# The folders the run made, and the caller's home, XDG and runtime folders, put back at
# the end: a run leaves no temporary folder behind.
xs_made=()
xs_folders=(HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR)
xs_saved=()
for xs_var in "${xs_folders[@]}"; do
  if [ -n "${!xs_var+1}" ]; then xs_saved+=("$xs_var=${!xs_var}"); fi
done
unset xs_var

xs_stop() {
  local i
  # The app draws on the display: it ends before Xvfb, never after it.
  for ((i = ${#xs_apps[@]} - 1; i >= 0; i--)); do
    kill "${xs_apps[i]}" 2>/dev/null || true
    wait "${xs_apps[i]}" 2>/dev/null || true
  done
  xs_apps=()
  for p in $xs_tray $xs_bus $xs_xvfb; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  [ -z "$xs_bus_dir" ] || rm -rf "$xs_bus_dir"
  [ ${#xs_made[@]} -eq 0 ] || rm -rf "${xs_made[@]}"
  xs_made=()
  unset "${xs_folders[@]}"
  [ ${#xs_saved[@]} -eq 0 ] || export "${xs_saved[@]}"
  xs_tray=""
  xs_bus=""
  xs_bus_dir=""
  xs_xvfb=""
}
trap xs_stop EXIT

# Ends the script with one line naming the package when a tool is missing.
xs_require() {
  local tool package
  for tool in "$@"; do
    case $tool in
      Xvfb) package=xvfb ;;
      xwininfo | xprop | xmessage) package=x11-utils ;;
      import | convert) package=imagemagick ;;
      top) package=procps ;;
      *) package=$tool ;;
    esac
    command -v "$tool" >/dev/null || { echo "$(basename "$0"): $tool is missing (apt-get install $package)" >&2; exit 1; }
  done
}

xs_start_display() {
  # Xvfb picks a free display number itself, so runs side by side never share one.
  local fifo number
  # Where no runtime folder is set, Qt programs make one under /tmp and leave it there:
  # the run gets one of its own.
  if [ -z "${XDG_RUNTIME_DIR-}" ]; then
    xs_tempdir XDG_RUNTIME_DIR
    export XDG_RUNTIME_DIR
  fi
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1:-1440x900}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xs_xvfb=$!
  read -r -t 10 number <"$fifo" || { rm -f "$fifo"; echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
  rm -f "$fifo"
  export DISPLAY=":$number"
  for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
}

xs_start_bus() {
  local fifo address
  xs_bus_dir=$(mktemp -d)
  cat >"$xs_bus_dir/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$xs_bus_dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
CONF
  fifo="$xs_bus_dir/address"
  mkfifo "$fifo"
  dbus-daemon --config-file="$xs_bus_dir/bus.conf" --nofork --print-address=3 3>"$fifo" >/dev/null 2>&1 &
  xs_bus=$!
  read -r -t 10 address <"$fifo" || { echo "$(basename "$0"): dbus-daemon did not start" >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS=$address
}

xs_start_tray() {
  if [ -n "$xs_tray" ]; then
    kill "$xs_tray" 2>/dev/null || true
    wait "$xs_tray" 2>/dev/null || true
    # The old panel must be gone before the new one counts as shown.
    for _ in $(seq 50); do xwininfo -root -tree | grep -q '"panel": ("panel" "trayer")' || break; sleep 0.1; done
  fi
  trayer --edge "${2:-top}" --align right --widthtype pixel --width 160 --height 28 \
    --transparent true --alpha 0 --tint "$1" >/dev/null 2>&1 &
  xs_tray=$!
  for _ in $(seq 50); do xwininfo -root -tree | grep -q '"panel": ("panel" "trayer")' && break; sleep 0.1; done
}

xs_tempdir() {
  local xs_dir
  xs_dir=$(mktemp -d)
  xs_made+=("$xs_dir")
  printf -v "$1" %s "$xs_dir"
}

xs_use_home() {
  export HOME=$1 XDG_CONFIG_HOME=${2:-$1/.config} XDG_DATA_HOME=$1/.local/share XDG_CACHE_HOME=$1/.cache \
    XDG_STATE_HOME=$1/.local/state
}

xs_start_app() {
  local app=$1 log=$2 home=${SCREENS_HOME-}
  # A home and XDG folders of its own (SCREENS_HOME when set), so no setting or data of
  # the user's is touched, wherever the caller's XDG folders point.
  [ -n "$home" ] || xs_tempdir home
  xs_use_home "$home" "${SCREENS_CONFIG_HOME-}"
  xs_tempdir XDG_RUNTIME_DIR
  export XDG_RUNTIME_DIR
  # Whatever platform the caller chose for its own tools, the app draws on this display.
  QT_QPA_PLATFORM=xcb "$app" >>"$log" 2>&1 &
  xs_apps+=($!)
}

xs_tray_icon() {
  local found="" id geom="" last="" steady=""
  # The tray icon is the app's window embedded in trayer's panel. The window exists
  # before the tray takes it (a child of the root at the screen's corner) and the tray
  # may move it once more as it lays out its icons: only a shown, embedded window whose
  # place held for one poll is taken.
  for _ in $(seq 100); do
    found=$(xwininfo -root -tree | awk '/\("tavimo" "Tavimo\+"\)/ {
        split($(NF-1), wh, /[x+]/); if (wh[1] <= 64 && wh[2] <= 64) { print $1, wh[1] "x" wh[2] $NF; exit } }' || true)
    id=${found%% *}
    geom=""
    [ -n "$found" ] && xs_panel_viewable "$id" && xs_embedded "$id" && geom=${found#* }
    if [ -n "$geom" ] && [ "$geom" = "$last" ]; then steady=$geom; break; fi
    last=$geom
    sleep 0.1
  done
  [ -n "$steady" ] || return 1
  echo "$steady"
}

# Whether window ID has a parent other than the root window.
xs_embedded() {
  local info
  info=$(xwininfo -id "$1" -children 2>/dev/null) || return 1
  ! grep -q '^ *Parent window id: .*(the root window)' <<<"$info"
}

xs_panel_viewable() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'
}

xs_open_panel() {
  local x=$1 y=$2 panel=""
  # A click that lands while the app is still starting is lost; click again when no
  # panel has shown after a while, never while one is on its way.
  for _ in 1 2 3; do
    xdotool mousemove "$x" "$y" click 1
    for _ in $(seq 40); do
      panel=$(xwininfo -root -tree | awk '/"Tavimo\+ panel"/ {print $1}' | head -1)
      [ -n "$panel" ] && xs_panel_viewable "$panel" && { echo "$panel"; return 0; }
      sleep 0.1
    done
  done
  return 1
}

# The panel's full-screen button in window PANEL, as "X Y" in the panel's window: the
# first thing in the panel's right half drawn in a strong orange (its title, in whichever
# shade of the accent orange reads on the panel).
xs_full_screen_button() {
  import -window "$1" png:- | convert png:- -alpha off -depth 8 txt:- | awk '
    NR > 1 {
      split($1, xy, /[,:]/); x = xy[1]; y = xy[2]
      if (x < 186) next
      gsub(/[()]/, "", $2); split($2, c, ",")
      if (c[1] < 150 || c[2] < 60 || c[2] > 120 || c[3] > 40) next
      if (top == "") top = y
      if (y > top + 12) next
      sx += x; sy += y; n++
    }
    END { if (n) printf "%d %d\n", sx / n, sy / n; else exit 1 }'
}
