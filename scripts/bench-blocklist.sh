#!/usr/bin/env bash
# parseBlocklist over a generated hosts file of 1 M lines (comments, blank lines,
# several names per line, repeats, plain-domain lines, CRLF line ends) beside
# `sort -u` over the same file (C locale), alternating runs under /usr/bin/time;
# wall time, CPU time and peak memory of the whole process, medians compared. The parser's
# output must equal the distinct names, in order, of an awk reading of the file.
# Usage: scripts/bench-blocklist.sh [RUNS]   (default 5; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
runs=${1:-5}
source "$root/scripts/lib/timing.sh"
"$root/scripts/build.sh" >/dev/null
parser=$build/bench/tavimo_blocklist_parse

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hosts=$work/hosts

awk 'BEGIN {
  srand(1)
  for (i = 0; i < 1000000; i++) {
    if (i % 20 == 0) { printf "# Section %d: ad and tracking servers\r\n", i; continue }
    if (i % 50 == 1) { printf "\r\n"; continue }
    name = sprintf("ads%d.tracker%d.example.com", int(rand() * 700000), int(rand() * 40))
    if (i % 30 == 2) { printf "%s # added by hand\r\n", toupper(substr(name, 1, 1)) substr(name, 2); continue }
    line = (i % 7 == 0 ? "127.0.0.1" : "0.0.0.0") "\t" name
    extra = int(rand() * 3)
    for (k = 0; k < extra; k++) line = line " " sprintf("cdn%d.host%d.example.net", int(rand() * 300000), k)
    printf "%s\r\n", line
  }
}' > "$hosts"

tr -d '\r' < "$hosts" | awk '{
  sub(/#.*/, "")
  if (NF == 0) next
  if (NF >= 2 && $1 ~ /^[0-9.:]+$/) { for (i = 2; i <= NF; i++) print tolower($i) } else print tolower($1)
}' | awk '!seen[$0]++' | head -c -1 > "$work/expected"
"$parser" "$hosts" > "$work/parsed" 2>/dev/null

echo "file:     $(wc -l < "$hosts") lines, $(du -h "$hosts" | cut -f1), $(( $(wc -l < "$work/expected") + 1 )) distinct names"
echo "$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
tm_compare "$runs" parser "exec '$parser' '$hosts'" "sort -u" "LC_ALL=C exec sort -u '$hosts'"

cmp -s "$work/parsed" "$work/expected" || { echo "FAIL: the parser's domains differ from awk's reading"; exit 1; }
echo "parser:   the same domains in the same order as awk's reading"
