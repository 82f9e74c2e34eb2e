#!/usr/bin/env bash
# The disk map's scan of a real tree beside `gdu -n -s` on the same tree: warm
# cache, 5 alternating runs of each under /usr/bin/time, medians of wall time and
# peak resident memory compared. Goals: wall time at most 0.8 × gdu's, peak memory
# at most 0.5 × gdu's. Both totals are printed; gdu also counts the folders' own
# blocks, the map counts files and packages only.
# Usage: scripts/bench-diskmap.sh [TREE]   (default /usr; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
tree=${1:-/usr}
command -v gdu >/dev/null || { echo "gdu is missing (apt-get install gdu)"; exit 2; }
"$root/scripts/build.sh" >/dev/null
scanner=$build/bench/tavimo_disk_map

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# Runs the command under /usr/bin/time; prints "SECONDS KIB", its output to $out.
timed() {
  local stats
  stats=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$stats" "$@" >"$out" 2>/dev/null || true
  cat "$stats"
  rm -f "$stats"
}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# Warm the cache for both.
"$scanner" "$tree" >/dev/null
gdu -n -s "$tree" >/dev/null 2>&1 || true

oursWall=() oursMem=() gduWall=() gduMem=()
for _ in 1 2 3 4 5; do
  read -r w m < <(timed "$scanner" "$tree"); oursWall+=("$w"); oursMem+=("$m")
  ours=$(cat "$out")
  read -r w m < <(timed gdu -n -s "$tree"); gduWall+=("$w"); gduMem+=("$m")
  theirs=$(cat "$out")
done
ow=$(printf '%s\n' "${oursWall[@]}" | median)
om=$(printf '%s\n' "${oursMem[@]}" | median)
gw=$(printf '%s\n' "${gduWall[@]}" | median)
gm=$(printf '%s\n' "${gduMem[@]}" | median)
wallRatio=$(awk -v a="$ow" -v b="$gw" 'BEGIN { printf "%.2f", a / b }')
memRatio=$(awk -v a="$om" -v b="$gm" 'BEGIN { printf "%.2f", a / b }')

echo "tree:          $tree ($(find "$tree" 2>/dev/null | wc -l) entries), $(nproc) cores"
echo "disk map scan: wall ${oursWall[*]} s (median $ow s); peak ${oursMem[*]} KiB (median $om KiB)"
echo "gdu -n -s:     wall ${gduWall[*]} s (median $gw s); peak ${gduMem[*]} KiB (median $gm KiB)"
echo "wall ratio:    $wallRatio (goal at most 0.80)"
echo "memory ratio:  $memRatio (goal at most 0.50)"
echo "totals:        disk map $(echo "$ours" | awk '{ print $1 }') bytes in $(echo "$ours" | awk '{ print $2 }') files; gdu: $theirs"

status=0
awk -v r="$wallRatio" 'BEGIN { exit !(r <= 0.80) }' || { echo "MISSED: wall time above 0.8 × gdu"; status=1; }
awk -v r="$memRatio" 'BEGIN { exit !(r <= 0.50) }' || { echo "MISSED: peak memory above 0.5 × gdu"; status=1; }
exit $status
