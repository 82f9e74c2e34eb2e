#!/usr/bin/env bash
# The panel's desktop-picture sampling beside ImageMagick's `convert FILE -thumbnail
# 96x96` on the same pictures, one run: a 6000 × 4000 JPEG and a 5120 × 2880 PNG.
# Each is run as a program of its own (start included), 7 alternating runs after a
# warm-up, medians of wall time compared. Goals: at most 0.5 × convert's time for the
# JPEG (the decoder scales while it decodes), at most 1 × for the PNG. Timed under
# /usr/bin/time (whole process: wall time, CPU time, peak memory).
# Without arguments the pictures are KDE Plasma's wallpapers (Debian's
# plasma-workspace-wallpapers, installed when absent): its 5120 × 2880 PNG "Patak" and
# a 6000 × 4000 JPEG made once from its 5120 × 2880 JPEG "Volna" (no wallpaper ships at
# 6000 × 4000).
# Usage: scripts/bench-wallpaper.sh [JPEG PNG]   (builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}

install_if_absent() { # COMMAND-OR-FILE PACKAGE
  [ -e "$1" ] || command -v "$1" >/dev/null 2>&1 && return 0
  echo "bench-wallpaper: installing $2"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$2" >/dev/null
}
install_if_absent convert imagemagick

if [ $# -eq 2 ]; then
  jpeg=$1
  png=$2
else
  walls=/usr/share/wallpapers
  install_if_absent "$walls/Patak/contents/images/5120x2880.png" plasma-workspace-wallpapers
  png=$walls/Patak/contents/images/5120x2880.png
  jpeg=$build/bench-pictures/volna-6000x4000.jpg
  if [ ! -f "$jpeg" ]; then
    mkdir -p "$(dirname "$jpeg")"
    convert "$walls/Volna/contents/images/5120x2880.jpg" -resize '6000x4000^' -gravity center -extent 6000x4000 \
      -quality 92 "$jpeg"
  fi
fi

cmake --build "$build" --target tavimo_wallpaper_sample >/dev/null
sampler=$build/bench/tavimo_wallpaper_sample
thumb=$(mktemp --suffix=.png)
trap 'rm -f "$thumb"' EXIT

source "$root/scripts/lib/timing.sh"

status=0
compare() { # NAME FILE GOAL
  local name=$1 file=$2 goal=$3 inside=()
  echo "$name: $(identify -format '%wx%h %b' "$file") $file"
  tm_compare 7 "  sampler" "exec '$sampler' '$file'" "  convert" "exec convert '$file' -thumbnail 96x96 '$thumb'"
  for _ in 1 2 3 4 5 6 7; do inside+=("$("$sampler" "$file" | awk '{ print $4 }')"); done
  echo "  the sampling alone: ${inside[*]} ms (median $(printf '%s\n' "${inside[@]}" | tm_median) ms)"
  echo "  goal: wall time at most $goal × convert's; sample $("$sampler" "$file" | awk '{ print $1, $2, $3 }')"
  awk -v r="$tm_wall_ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }' || { echo "  MISSED: above $goal × convert"; status=1; }
}

echo "bench-wallpaper: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(convert -version | head -1 | cut -d' ' -f2-3)"
compare JPEG "$jpeg" 0.5
compare PNG "$png" 1.0
echo "bench-wallpaper: load average afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
