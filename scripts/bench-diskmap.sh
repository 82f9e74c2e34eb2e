#!/usr/bin/env bash
# The disk map's scan of a real tree beside `gdu -n -s -p --no-prefix` on the same
# tree, alternating runs of each under /usr/bin/time; medians of wall time, CPU time
# (user + system) and peak resident memory, and the medians of the pairs' ratios.
# Goals: wall time at most 0.8 × gdu's, CPU time at most gdu's, peak memory at most
# 0.5 × gdu's, with a warm cache and with a cold one.
#
# Usage: scripts/bench-diskmap.sh [--mode warm|cold|both] [--runs N] [--home DIR | TREE]
#   TREE         the tree to scan (default /usr)
#   --home DIR   scan a home-like tree at DIR, made first when DIR has none (about
#                59,000 small files in deep project folders and a browser cache,
#                and 200 MB of media files whose blocks are really allocated)
#   --mode       warm: the tree's metadata cached (one warm-up run each first);
#                cold: as root, the page cache, dentries and inodes dropped before
#                every run, after which each program's own files (executable and
#                libraries) are read back in, so the figures are the tree's;
#                both (default as root; warm otherwise)
#   --runs N     pairs of runs per mode (default 5)
#   TAVIMO_BUILD_DIR  the build folder (default build/); the script builds first
# Check: the map counts files and packages, gdu and du also the folders' and the
# symbolic links' own blocks; the map's total must equal `du -s` (hard links once)
# less those blocks, to the byte. gdu's own figure is printed beside it.
# Run it on an idle machine: the load average is printed with the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
mode=""
runs=5
tree=/usr
home=""
while [ $# -gt 0 ]; do
  case $1 in
    --mode) mode=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --home) home=$2; tree=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "$(basename "$0"): unknown option $1" >&2; exit 2 ;;
    *) tree=$1; shift ;;
  esac
done
if [ -z "$mode" ]; then [ "$(id -u)" -eq 0 ] && mode=both || mode=warm; fi
case $mode in warm|cold|both) ;; *) echo "$(basename "$0"): --mode is warm, cold or both" >&2; exit 2 ;; esac
if [ "$mode" != warm ] && [ "$(id -u)" -ne 0 ]; then
  echo "$(basename "$0"): the cold mode drops the page cache, which takes root" >&2
  exit 2
fi
source "$root/scripts/lib/timing.sh"
tm_require gdu gdu
"$root/scripts/build.sh" >/dev/null
scanner=$build/bench/tavimo_disk_map

# A home folder as a developer's looks: projects with deep source trees, git objects
# and node_modules, a browser cache of many small files in one folder, thumbnails,
# documents, and a few big media files. Fixed sizes, so every machine makes the same.
make_home() {
  local dir=$1 p m d f size proj src mod obj name
  [ -e "$dir/.made" ] && return
  echo "making the home-like tree in $dir ..."
  rm -rf "$dir"
  mkdir -p "$dir"
  RANDOM=65
  # Everything below is a shell builtin: a fork per file would take minutes.
  blob() { printf '%*s' "$2" '' >"$1"; }
  for ((p = 1; p <= 16; p++)); do
    proj=$dir/projects/project-$p
    for ((d = 0; d < 40; d++)); do
      src=$proj/src/module$((d % 8))/part$((d / 8))/level3/level4/level5
      mkdir -p "$src"
      for ((f = 0; f < 6; f++)); do blob "$src/file$f.cpp" $((200 + RANDOM % 12000)); done
    done
    for ((d = 0; d < 256; d += 3)); do
      printf -v obj '%s/.git/objects/%02x' "$proj" $d
      mkdir -p "$obj"
      for ((f = 0; f < 8; f++)); do
        printf -v name '%038x' $((RANDOM * 40503 + f))
        blob "$obj/$name" $((100 + RANDOM % 6000))
      done
    done
    for ((m = 0; m < 120; m++)); do
      mod=$proj/node_modules/package-$m
      mkdir -p "$mod/lib/internal" "$mod/dist"
      blob "$mod/package.json" $((300 + RANDOM % 900))
      for ((f = 0; f < 6; f++)); do blob "$mod/lib/internal/f$f.js" $((100 + RANDOM % 8000)); done
      for ((f = 0; f < 4; f++)); do blob "$mod/dist/bundle$f.js" $((1000 + RANDOM % 12000)); done
    done
  done
  local cache=$dir/.cache/browser/Default/Cache/Cache_Data
  mkdir -p "$cache"
  for ((f = 0; f < 20000; f++)); do
    printf -v name 'f_%06x' $f
    blob "$cache/$name" $((200 + RANDOM % 12000))
  done
  mkdir -p "$dir/.cache/thumbnails/normal"
  for ((f = 0; f < 3000; f++)); do
    printf -v name '%032x.png' $((f * 7919))
    blob "$dir/.cache/thumbnails/normal/$name" $((2000 + RANDOM % 14000))
  done
  mkdir -p "$dir/Documents/Reports" "$dir/Videos" "$dir/Music/Album"
  for ((f = 0; f < 300; f++)); do blob "$dir/Documents/Reports/report-$f.pdf" $((20000 + RANDOM % 200000)); done
  # Media with real blocks: fallocate reserves them without writing the bytes.
  for size in 60 50 40; do fallocate -l ${size}M "$dir/Videos/clip-$size.mkv"; done
  for ((f = 0; f < 10; f++)); do fallocate -l 5M "$dir/Music/Album/track-$f.mp3"; done
  touch "$dir/.made"
}
if [ -n "$home" ]; then
  tm_require fallocate util-linux
  make_home "$home"
fi

# The totals, compared like with like.
blocks_of() { find "$tree" -type "$1" -printf '%b\n' 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s * 512 }'; }
read -r ours files < <("$scanner" "$tree")
du_total=$(du -s --block-size=1 "$tree" 2>/dev/null | cut -f1)
folders=$(blocks_of d)
links=$(blocks_of l)
theirs=$(gdu -n -s -p --no-prefix "$tree" 2>/dev/null | awk '{ print $1 }')

echo "tree:   $tree ($(find "$tree" 2>/dev/null | wc -l) entries), $(nproc) processors"
echo "totals: disk map $ours bytes in $files files and packages"
echo "        du -s $du_total bytes, less the folders' own blocks ($folders) and the symbolic links' ($links): $((du_total - folders - links))"
echo "        gdu $theirs bytes (folders' own blocks included; $((theirs - du_total)) beside du -s)"
status=0
[ "$ours" = $((du_total - folders - links)) ] ||
  { echo "FAIL: the map's total differs from du's files by $((ours - (du_total - folders - links))) bytes"; status=1; }

# The programs' own files, read back in after a drop.
program_files() { echo "$1"; ldd "$1" | awk '$3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'; }
program_list=$( { program_files "$scanner"; program_files "$(command -v gdu)"; } | sort -u | tr '\n' ' ')

summary=()
for m in warm cold; do
  [ "$mode" = both ] || [ "$mode" = "$m" ] || continue
  echo
  echo "$m cache, $runs pairs, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  if [ "$m" = cold ]; then
    tm_before="sync; echo 3 > /proc/sys/vm/drop_caches; cat $program_list > /dev/null"
    tm_warm_up=0
  else
    tm_before=""
    tm_warm_up=1
  fi
  tm_compare "$runs" "disk map scan" "exec '$scanner' '$tree'" "gdu -n -s" "exec gdu -n -s -p --no-prefix '$tree'"
  summary+=("$m: wall $tm_wall_ratio, CPU $tm_cpu_ratio, peak memory $tm_peak_ratio")
  awk -v r="$tm_wall_ratio" 'BEGIN { exit !(r <= 0.80) }' || { echo "MISSED ($m): wall time above 0.8 × gdu"; status=1; }
  awk -v r="$tm_cpu_ratio" 'BEGIN { exit !(r <= 1.00) }' || { echo "MISSED ($m): CPU time above gdu's"; status=1; }
  awk -v r="$tm_peak_ratio" 'BEGIN { exit !(r <= 0.50) }' || { echo "MISSED ($m): peak memory above 0.5 × gdu"; status=1; }
done
echo
echo "ratios (disk map / gdu, medians of the pairs) on $tree, load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %s\n' "${summary[@]}"
exit $status
