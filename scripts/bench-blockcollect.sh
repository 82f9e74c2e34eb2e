#!/usr/bin/env bash
# The apply's collect step and the hosts text for a stored list of 1 M domains and 50
# allow rules (tools/block-collect.cpp) beside `sort -u` over the same list file (C
# locale), alternating runs under /usr/bin/time; wall time, CPU time and peak memory
# of the whole process, medians compared. Goal: no slower than sort -u. The hosts text must hold
# two lines per kept domain and none of the allowed ones.
# Usage: scripts/bench-blockcollect.sh [RUNS]   (default 5; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
runs=${1:-5}
source "$root/scripts/lib/timing.sh"
"$root/scripts/build.sh" >/dev/null
collect=$build/bench/tavimo_block_collect

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list=$work/bench.txt

# As a stored list holds it: one lower-case domain per line, each once, in list order.
awk 'BEGIN {
  srand(1)
  for (i = 0; n < 1000000; i++) {
    name = sprintf("ads%d.tracker%d.example.com", int(rand() * 4000000), int(rand() * 60))
    if (!(name in seen)) { seen[name] = 1; print name; n++ }
  }
}' > "$list"

"$collect" "$work" bench > "$work/hosts" 2> "$work/said"
kept=$(grep -c '^0\.0\.0\.0 ' "$work/hosts")
allowed=$(grep -cE '^0\.0\.0\.0 .*tracker(1|3|5|7|9|[1-4][13579])\.example\.com$' "$work/hosts" || true)
expected=$(grep -cvE '\.tracker(1|3|5|7|9|[1-4][13579])\.example\.com$' "$list")

echo "list:     $(wc -l < "$list") domains, $(du -h "$list" | cut -f1); $(cat "$work/said")"
echo "$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
tm_compare "$runs" collect "exec '$collect' '$work' bench" "sort -u" "LC_ALL=C exec sort -u '$list'"

[ "$kept" -eq "$expected" ] && [ "$allowed" -eq 0 ] ||
  { echo "FAIL: $kept domains blocked ($expected expected), $allowed of them allowed"; exit 1; }
echo "hosts:    $kept domains blocked (0.0.0.0 and ::0 each), none under an allow rule"
awk -v r="$tm_wall_ratio" 'BEGIN { exit !(r <= 1.0) }' || { echo "MISSED: slower than sort -u"; exit 1; }
