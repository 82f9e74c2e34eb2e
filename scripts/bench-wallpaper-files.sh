#!/usr/bin/env bash
# The panel's desktop-picture sampling beside another build's in the same run (for
# example one built from an earlier commit), each as a program of its own under
# /usr/bin/time, 3 alternating runs after a warm-up, on two pictures:
# - a small PNG that carries many compressed comments (8 × 8 pixels, 50 comments of
#   7.9 MB each, some 386 KB of file), made by tavimo_comment_picture;
# - a 7680 × 4320 RGB PNG, ImageMagick's plasma fractal (seeded, so every run samples
#   the same picture).
# Prints each side's wall time, CPU time and peak memory, and the ratios this / other.
# Usage: scripts/bench-wallpaper-files.sh OTHER_SAMPLER   (builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
[ $# -eq 1 ] && [ -x "$1" ] || { echo "usage: $(basename "$0") OTHER_SAMPLER" >&2; exit 2; }
other=$(realpath "$1")

source "$root/scripts/lib/timing.sh"
tm_require convert imagemagick

cmake --build "$build" --target tavimo_wallpaper_sample tavimo_comment_picture >/dev/null
sampler=$build/bench/tavimo_wallpaper_sample
pictures=$build/bench-pictures
mkdir -p "$pictures"
comments=$pictures/comments-8x8.png
"$build/bench/tavimo_comment_picture" "$comments"
large=$pictures/plasma-7680x4320.png
[ -f "$large" ] || convert -seed 81 -size 7680x4320 plasma:fractal -depth 8 -type TrueColor "$large"

echo "bench-wallpaper-files: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for picture in "$comments" "$large"; do
  echo "$(basename "$picture"): $(stat -c %s "$picture") bytes"
  tm_compare 3 "  this build" "exec '$sampler' '$picture'" "  other build" "exec '$other' '$picture'"
  echo "  samples: this $("$sampler" "$picture" | cut -d' ' -f1-3), other $("$other" "$picture" | cut -d' ' -f1-3)"
done
echo "bench-wallpaper-files: load average afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
