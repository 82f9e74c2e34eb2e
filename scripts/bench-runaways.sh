#!/usr/bin/env bash
# The smart guard's runaway check beside ps on the same processes: for each N, N
# sleeping processes are spawned; the check program (ROUNDS checks over one sample,
# reading every process's /proc status and io) and a shell running
# `ps -eo pid,rss,comm` ROUNDS times are timed in turn under /usr/bin/time (5 pairs,
# medians and the pairs' ratio); the program also prints its in-process median per
# check. The sleepers are ended by pid.
# Usage: scripts/bench-runaways.sh [N ...]   (default: 100 1000; ROUNDS=200; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
rounds=${ROUNDS:-200}
source "$root/scripts/lib/timing.sh"
tm_require ps procps
"$root/scripts/build.sh" >/dev/null
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000)
echo "$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
sleepers=()
trap 'kill "${sleepers[@]}" 2>/dev/null || true' EXIT
for n in "${counts[@]}"; do
  echo "== N = $n"
  for ((i = 0; i < n; i++)); do sleep 100000 & sleepers+=($!); done
  "$build/bench/tavimo_runaway_check" "$rounds"
  tm_compare 5 "runaway check" "exec '$build/bench/tavimo_runaway_check' $rounds" \
    "ps, $rounds times" "i=0; while [ \$i -lt $rounds ]; do ps -eo pid,rss,comm >/dev/null; i=\$((i+1)); done"
  kill "${sleepers[@]}" 2>/dev/null || true
  wait "${sleepers[@]}" 2>/dev/null || true
  sleepers=()
done
