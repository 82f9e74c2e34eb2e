#!/usr/bin/env bash
# folderAllocatedSize of a real tree beside `du -sl` (which also counts each hard
# link): warm cache, 5 alternating runs of each, wall time of the whole process,
# medians compared. The walk's total must equal the sum of %b × 512 over every
# non-folder entry that find lists.
# Usage: scripts/bench-allocated.sh [TREE]   (default /usr; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
tree=${1:-/usr}
"$root/scripts/build.sh" >/dev/null
walker=$build/bench/tavimo_allocated_size

walk() { "$walker" "$tree"; }
milliseconds() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

expected=$(find "$tree" ! -type d -printf '%b\n' 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s * 512 }')
# Warm the cache for both.
walk >/dev/null
du -sl "$tree" >/dev/null 2>&1 || true

ours=() theirs=()
for _ in 1 2 3 4 5; do
  start=$(milliseconds); total=$(walk); ours+=($(( $(milliseconds) - start )))
  start=$(milliseconds); du -sl "$tree" >/dev/null 2>&1 || true; theirs+=($(( $(milliseconds) - start )))
done
ourMedian=$(printf '%s\n' "${ours[@]}" | median)
duMedian=$(printf '%s\n' "${theirs[@]}" | median)
ratio=$(awk -v a="$ourMedian" -v b="$duMedian" 'BEGIN { printf "%.2f", a / b }')

echo "tree:                 $tree ($(find "$tree" 2>/dev/null | wc -l) entries)"
echo "folderAllocatedSize:  ${ours[*]} ms (median $ourMedian ms)"
echo "du -sl:               ${theirs[*]} ms (median $duMedian ms)"
echo "ratio:                $ratio (at most 1.10)"
echo "total:                $total bytes; find %b × 512: $expected bytes"

status=0
[ "$total" = "$expected" ] || { echo "FAIL: the totals differ"; status=1; }
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.10) }' || { echo "FAIL: slower than 1.1 × du"; status=1; }
exit $status
