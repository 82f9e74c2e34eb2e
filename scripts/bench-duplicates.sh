#!/usr/bin/env bash
# The home search's duplicate copies beside `jdupes -r` on a tree of large files:
# identical copies, files of equal size with other heads, files whose first and
# last MiB agree but whose middles differ, a pair of hard links and a copy of that
# file, copies of one content that take different room on disk (a copy written
# sparse, with its run of zeros left as a hole, and one with blocks reserved past
# its end), and a copy whose name is not UTF-8 (Latin-1, as in old archives). Warm
# cache, 5 alternating runs of each under /usr/bin/time, whole-process figures,
# medians compared. Both must find the same groups of equal files, jdupes' groups
# taken as jdupes gives them (it treats hard links as one file, as the search does).
# Files are compared by device and inode, not by path: of a file with two links the
# search and jdupes may each name another link. A copy one finds and the other does
# not is listed and fails the run.
# Usage: scripts/bench-duplicates.sh [TREE]   (default: a fresh tree in $TMPDIR,
# removed afterwards; about 3.2 GB; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
source "$root/scripts/lib/timing.sh"
tm_require jdupes jdupes sha256sum coreutils
"$root/scripts/build.sh" >/dev/null
finder=$build/bench/tavimo_duplicates

if [ $# -ge 1 ]; then
  tree=$1
else
  tree=$(mktemp -d "${TMPDIR:-/tmp}/tavimo-dups.XXXXXX")
  trap 'rm -rf "$tree"' EXIT
  cd "$tree"
  mkdir -p Movies Backup "Projects/old" Photos Edits Links Machines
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
  cp Links/one.bin Backup/one.bin
  cp Photos/album.zip "Backup/alb$(printf '\374')m.zip"
  { head -c 60M /dev/urandom; head -c 100M /dev/zero; head -c 40M /dev/urandom; } >Machines/disk.img
  cp --sparse=always Machines/disk.img Backup/disk.img
  cp Machines/disk.img Machines/reserved.img
  fallocate --keep-size -o 200M -l 16M Machines/reserved.img 2>/dev/null || true
  cd - >/dev/null
fi

ours() { "$finder" "$tree"; }
theirs() { jdupes -r -q "$tree"; }
# jdupes prints each set as lines followed by a blank line: one tab-joined sorted line per set.
groups() { awk 'NF { set = set (set ? "\n" : "") $0; next } set { print set | "sort | paste -sd \"\t\""; close("sort | paste -sd \"\t\""); set = "" } END { if (set) { print set | "sort | paste -sd \"\t\"" } }' | sort; }
files() { tr '\t' '\n' | grep -a . | sort; }
# Each set as its files' device:inode pairs, sorted and tab-joined: the links of one
# file are that one file, whichever link a tool names.
identities() {
  { grep -a . || true; } | while IFS= read -r set; do
    printf '%s\n' "$set" | tr '\t' '\n' | xargs -d '\n' stat -c '%d:%i' | sort -u | paste -sd '\t'
  done | sort
}
# Each file of the sets as "device:inode<TAB>path", one line per file.
filesById() { files | xargs -r -d '\n' stat --printf '%d:%i\t%n\n' | sort -t "$(printf '\t')" -k1,1 -u; }
milliseconds() { echo $(( $(date +%s%N) / 1000000 )); }

# Warm the cache for both.
ourGroups=$(ours)
theirGroups=$(theirs | groups)

echo "tree:      $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)), $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
tm_compare 5 "duplicate search" "exec '$finder' '$tree'" "jdupes -r" "exec jdupes -r -q '$tree'"
# What confirming the same groups by a SHA-256 of each file would read and hash, for comparison.
shaFiles=$(printf '%s\n' "$ourGroups" | files | grep -ac . || true)
start=$(milliseconds); printf '%s\n' "$ourGroups" | files | tr '\n' '\0' | xargs -0 -r sha256sum >/dev/null; sha=$(( $(milliseconds) - start ))
echo "sha256sum of the $shaFiles grouped files (one core): $sha ms"
echo "groups found:"
printf '%s\n' "$ourGroups" | sed "s|$tree/||g; s|^|  |"

status=0
if [ "$(printf '%s\n' "$ourGroups" | identities)" != "$(printf '%s\n' "$theirGroups" | identities)" ]; then
  echo "FAIL: the groups differ; jdupes found:"
  printf '%s\n' "$theirGroups" | sed "s|$tree/||g; s|^|  |"
  tab=$(printf '\t')
  missed=$(join -t "$tab" -v2 <(printf '%s\n' "$ourGroups" | filesById) <(printf '%s\n' "$theirGroups" | filesById) | cut -f2)
  extra=$(join -t "$tab" -v1 <(printf '%s\n' "$ourGroups" | filesById) <(printf '%s\n' "$theirGroups" | filesById) | cut -f2)
  [ -z "$missed" ] || { echo "in jdupes' groups only:"; printf '%s\n' "$missed" | sed "s|$tree/||g; s|^|  |"; }
  [ -z "$extra" ] || { echo "in the search's groups only:"; printf '%s\n' "$extra" | sed "s|$tree/||g; s|^|  |"; }
  status=1
fi
awk -v r="$tm_wall_ratio" 'BEGIN { exit !(r < 1.0) }' || { echo "FAIL: not faster than jdupes"; status=1; }
exit $status
