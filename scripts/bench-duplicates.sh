#!/usr/bin/env bash
# The home search's duplicate copies beside `jdupes -r` on a tree of large files:
# identical copies, files of equal size with other heads, files whose first and
# last MiB agree but whose middles differ, and a pair of hard links. Warm cache,
# 5 alternating runs of each, wall time of the whole process, medians compared.
# Both must find the same groups of equal files (jdupes treats hard links as one
# file, as the search does). The search groups files by their allocated size, so two
# copies that the file system laid out with a different number of extent blocks are
# not offered; jdupes' groups are split by allocated size before they are compared.
# Usage: scripts/bench-duplicates.sh [TREE]   (default: a fresh tree in $TMPDIR,
# removed afterwards; about 2.3 GB; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
command -v jdupes >/dev/null || { echo "jdupes is missing (apt-get install jdupes)"; exit 2; }
"$root/scripts/build.sh" >/dev/null
finder=$build/bench/tavimo_duplicates

if [ $# -ge 1 ]; then
  tree=$1
else
  tree=$(mktemp -d "${TMPDIR:-/tmp}/tavimo-dups.XXXXXX")
  trap 'rm -rf "$tree"' EXIT
  cd "$tree"
  mkdir -p Movies Backup "Projects/old" Photos Edits Links
  head -c 300M /dev/urandom >Movies/raw.mov
  cp Movies/raw.mov Backup/raw.mov
  cp Movies/raw.mov "Projects/old/raw copy.mov"
  head -c 150M /dev/urandom >Photos/album.zip
  cp Photos/album.zip Backup/album.zip
  head -c 200M /dev/urandom >Edits/a.bin
  head -c 200M /dev/urandom >Edits/b.bin
  head -c 250M /dev/urandom >Edits/take1.mov
  cp Edits/take1.mov Edits/take2.mov
  printf 'X' | dd of=Edits/take2.mov bs=1 seek=$((125 * 1024 * 1024)) conv=notrunc status=none
  head -c 120M /dev/urandom >Links/one.bin
  ln Links/one.bin Links/two.bin
  cd - >/dev/null
fi

ours() { "$finder" "$tree"; }
theirs() { jdupes -r -q "$tree"; }
# jdupes prints each set as lines followed by a blank line: one tab-joined sorted line per set.
groups() { awk 'NF { set = set (set ? "\n" : "") $0; next } set { print set | "sort | paste -sd \"\t\""; close("sort | paste -sd \"\t\""); set = "" } END { if (set) { print set | "sort | paste -sd \"\t\"" } }' | sort; }
# Each group split by the files' allocated blocks; groups of one dropped.
byAllocation() {
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    printf '%s\n' "$line" | tr '\t' '\n' | while IFS= read -r f; do printf '%s\t%s\n' "$(stat -c %b "$f")" "$f"; done |
      sort -t$'\t' -k1,1n -k2 | awk -F'\t' '{ if ($1 != last && n) { if (n > 1) print g; g = ""; n = 0 } g = g (n ? "\t" : "") $2; n++; last = $1 } END { if (n > 1) print g }'
  done | sort
}
milliseconds() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# Warm the cache for both.
ourGroups=$(ours)
jdupesGroups=$(theirs | groups)
theirGroups=$(printf '%s\n' "$jdupesGroups" | byAllocation)

a=() b=()
for _ in 1 2 3 4 5; do
  start=$(milliseconds); ours >/dev/null; a+=($(( $(milliseconds) - start )))
  start=$(milliseconds); theirs >/dev/null; b+=($(( $(milliseconds) - start )))
done
ourMedian=$(printf '%s\n' "${a[@]}" | median)
theirMedian=$(printf '%s\n' "${b[@]}" | median)
ratio=$(awk -v x="$ourMedian" -v y="$theirMedian" 'BEGIN { printf "%.2f", x / y }')
# What confirming the same groups by a SHA-256 of each file would read and hash, for comparison.
shaFiles=$(printf '%s\n' "$ourGroups" | tr '\t' '\n' | grep -c . || true)
start=$(milliseconds); printf '%s\n' "$ourGroups" | tr '\t' '\n' | grep . | tr '\n' '\0' | xargs -0 -r sha256sum >/dev/null; sha=$(( $(milliseconds) - start ))

echo "tree:                $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1))"
echo "duplicate search:    ${a[*]} ms (median $ourMedian ms)"
echo "jdupes -r:           ${b[*]} ms (median $theirMedian ms)"
echo "ratio:               $ratio (below 1.00)"
echo "sha256sum of the $shaFiles grouped files (one core): $sha ms"
echo "groups found:"
printf '%s\n' "$ourGroups" | sed "s|$tree/||g; s|^|  |"

status=0
[ "$jdupesGroups" = "$theirGroups" ] || { echo "jdupes' groups, before the split by allocated size:"; printf '%s\n' "$jdupesGroups" | sed "s|$tree/||g; s|^|  |"; }
[ "$ourGroups" = "$theirGroups" ] || { echo "FAIL: the groups differ; jdupes found:"; printf '%s\n' "$theirGroups" | sed "s|$tree/||g; s|^|  |"; status=1; }
awk -v r="$ratio" 'BEGIN { exit !(r < 1.0) }' || { echo "FAIL: not faster than jdupes"; status=1; }
exit $status
