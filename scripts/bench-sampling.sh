#!/usr/bin/env bash
# The process sample's CPU time beside `ps -eo pid,pcpu,comm` over the same
# processes, beside the floor (one pread of every user process's kept-open stat
# file) and beside one CPU-clock read per process, in one run on this machine:
# for each N, N sleeping processes are spawned, measured over 21 rounds (median
# CPU time; ps counted as its own user plus system time), then ended by pid.
# Usage: scripts/bench-sampling.sh [N ...]   (default: 100 1000 3000; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
command -v ps >/dev/null || { echo "ps is missing (apt-get install procps)"; exit 2; }
"$root/scripts/build.sh" >/dev/null
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000 3000)
echo "$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for n in "${counts[@]}"; do
  echo "== N = $n"
  "$build/bench/tavimo_sampling_cost" "$n"
done
