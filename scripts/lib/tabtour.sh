# The tour of every tab that screens.sh takes after its own checks: with a click
# where a person clicks, each tab of the panel and of the main window, in Simple and
# in Geek mode, each pictured as OUTDIR/{panel,main}-TAB-MODE-SCHEME.png. The places
# are those the views give the controls: the panel is 372 wide with its tabs in a row
# under the title and the mode row below them; the main window's sidebar is 260 wide
# with the mode picker at its top and the tabs stacked under it.
#
#   tt_dark_scheme DIR      writes a dark palette for the Qt platform theme with DIR as
#                           the configuration folder (XDG_CONFIG_HOME) of an app to take it
#   tt_tour_main WIN SCHEME the main window WIN, every tab in both modes
#   tt_tour_panel WIN SCHEME  the opened panel WIN, every tab in both modes
# Needs: xdotool, xwininfo, import, convert; the caller's $out and fail().

tt_tabs=(boost vram disk network)

# A click at X,Y inside window WIN.
tt_click() {
  local win=$1 x=$2 y=$3 wx wy
  wx=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {print $4}')
  wy=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ {print $4}')
  xdotool mousemove $((wx + x)) $((wy + y)) click 1
  # A tab is made anew on its first showing, and the window takes its new height.
  sleep 0.6
}

# A picture of WIN into FILE, with the pointer off it (no hover, no tooltip); it must
# not be blank.
tt_shoot() {
  local win=$1 file=$2 sd
  xdotool mousemove 1439 899
  sleep 0.8
  import -window "$win" "$file"
  sd=$(convert "$file" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$sd" 'BEGIN { exit !(s < 0.002) }' && fail "$(basename "$file") is blank"
  return 0
}

# tt_tour WIN SCHEME PREFIX SIMPLE_X SIMPLE_Y GEEK_X GEEK_Y TAB_XS TAB_YS
tt_tour() {
  local win=$1 scheme=$2 prefix=$3 sx=$4 sy=$5 gx=$6 gy=$7
  local -a xs=($8) ys=($9)
  local mode i
  for mode in simple geek; do
    if [ "$mode" = simple ]; then tt_click "$win" "$sx" "$sy"; else tt_click "$win" "$gx" "$gy"; fi
    for i in 0 1 2 3; do
      tt_click "$win" "${xs[i]}" "${ys[i]}"
      tt_shoot "$win" "$out/$prefix-${tt_tabs[i]}-$mode-$scheme.png"
    done
  done
  # Back to where a new user starts: Simple mode, the Boost tab.
  tt_click "$win" "$sx" "$sy"
  tt_click "$win" "${xs[0]}" "${ys[0]}"
}

tt_tour_panel() { tt_tour "$1" "$2" panel 37 172 107 172 "56 142 229 315" "113 113 113 113"; }
tt_tour_main() { tt_tour "$1" "$2" main 55 120 175 120 "130 130 130 130" "250 345 440 537"; }

tt_dark_scheme() {
  local dir=$1
  mkdir -p "$dir/qt6ct"
  # The roles in the theme's order: window text, button, light, midlight, dark, mid,
  # text, bright text, button text, base, window, shadow, highlight, highlighted text,
  # link, visited link, alternate base, none, tooltip base, tooltip text, placeholder.
  local colours="#fff2f2f2, #ff3a3a3a, #ff505050, #ff454545, #ff151515, #ff2a2a2a, #fff2f2f2, #ffffffff, #fff2f2f2, #ff2a2a2a, #ff1e1e1e, #ff000000, #ff0a84ff, #ffffffff, #ff0a84ff, #ffbf5af2, #ff262626, #ff000000, #ff3a3a3a, #fff2f2f2, #80f2f2f2"
  printf '[ColorScheme]\nactive_colors=%s\ninactive_colors=%s\ndisabled_colors=%s\n' \
    "$colours" "$colours" "$colours" >"$dir/qt6ct/dark.conf"
  printf '[Appearance]\ncustom_palette=true\ncolor_scheme_path=%s\n' "$dir/qt6ct/dark.conf" >"$dir/qt6ct/qt6ct.conf"
}
