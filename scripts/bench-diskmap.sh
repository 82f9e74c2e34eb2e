#!/usr/bin/env bash
# The disk map's scan of a real tree beside `gdu -n -s` on the same tree: warm
# cache, 5 alternating runs of each under /usr/bin/time, medians of wall time and
# peak resident memory compared. Goals: wall time at most 0.8 × gdu's, peak memory
# at most 0.5 × gdu's. The totals must agree within 1 %: gdu's (in bytes) also
# counts the folders' own blocks, the map counts files and packages only, and the
# script prints both and their difference.
# Usage: scripts/bench-diskmap.sh [TREE]   (default /usr; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
tree=${1:-/usr}
source "$root/scripts/lib/timing.sh"
tm_require gdu gdu
"$root/scripts/build.sh" >/dev/null
scanner=$build/bench/tavimo_disk_map

read -r ours files < <("$scanner" "$tree")
theirs=$(gdu -n -s -p --no-prefix "$tree" 2>/dev/null | awk '{ print $1 }')

echo "tree:          $tree ($(find "$tree" 2>/dev/null | wc -l) entries), $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
tm_compare 5 "disk map scan" "exec '$scanner' '$tree'" "gdu -n -s" "exec gdu -n -s -p --no-prefix '$tree'"
difference=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { d = a - b; if (d < 0) d = -d; printf "%.2f", 100 * d / b }')
echo "totals:        disk map $ours bytes in $files files; gdu $theirs bytes; they differ by $difference %"

status=0
awk -v d="$difference" 'BEGIN { exit !(d <= 1.0) }' || { echo "FAIL: the totals differ by more than 1 %"; status=1; }
awk -v r="$tm_wall_ratio" 'BEGIN { exit !(r <= 0.80) }' || { echo "MISSED: wall time above 0.8 × gdu"; status=1; }
awk -v r="$tm_peak_ratio" 'BEGIN { exit !(r <= 0.50) }' || { echo "MISSED: peak memory above 0.5 × gdu"; status=1; }
exit $status
