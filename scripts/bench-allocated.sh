#!/usr/bin/env bash
# folderAllocatedSize of a real tree beside `du -sl` (which also counts each hard
# link): warm cache, 5 alternating runs of each under /usr/bin/time, whole-process
# figures, medians compared. The walk's total is set beside
# `du -sl --block-size=1` of the same tree: du also counts the folders' own blocks,
# which the walk leaves out, so the two must differ by exactly those blocks (the sum
# of %b × 512 over the folders that find lists), and that difference is printed.
# Usage: scripts/bench-allocated.sh [TREE]   (default /usr; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
tree=${1:-/usr}
source "$root/scripts/lib/timing.sh"
"$root/scripts/build.sh" >/dev/null
walker=$build/bench/tavimo_allocated_size

total=$("$walker" "$tree")
du=$(du -sl --block-size=1 "$tree" 2>/dev/null | cut -f1)
folders=$(find "$tree" -type d -printf '%b\n' 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s * 512 }')

echo "tree:                 $tree ($(find "$tree" 2>/dev/null | wc -l) entries), $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
tm_compare 5 folderAllocatedSize "exec '$walker' '$tree'" "du -sl" "exec du -sl '$tree'"
echo "walk's total:         $total bytes"
echo "du -sl --block-size=1: $du bytes"
echo "difference:           $((du - total)) bytes; the folders' own blocks: $folders bytes"

status=0
[ $((du - total)) = "$folders" ] || { echo "FAIL: the totals differ by other than the folders' own blocks"; status=1; }
awk -v r="$tm_wall_ratio" 'BEGIN { exit !(r <= 1.10) }' || { echo "FAIL: slower than 1.1 × du"; status=1; }
exit $status
