#!/usr/bin/env bash
# Holding back on a shared core: two busy loops pinned to the last core, one held back
# through the app's background priority, then put back; beside it, the same pair with
# nice 10 (the fallback where no control group can be changed). Prints each loop's
# share of that core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
bench="$build/bench/tavimo_bench"
command -v python3 >/dev/null || { echo "python3 is missing (apt-get install python3)"; exit 2; }
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
out=$("$bench" --benchmark_filter='^BM_HoldBackOnOneCore' --benchmark_format=json 2>/dev/null)
python3 - "$out" <<'PY'
import json, sys
b = json.loads(sys.argv[1])["benchmarks"][0]
if b.get("error_occurred"):
    print("no way to hold a process back here:", b.get("error_message")); sys.exit(1)
print("share of one core, 5 s each (held / other):")
print(f"  held back      {b['held_pct']:5.1f} % / {b['other_pct']:5.1f} %")
print(f"  after undo     {b['after_held_pct']:5.1f} % / {b['after_other_pct']:5.1f} %   (undone: {'yes' if b['undone'] else 'no'})")
print(f"  nice 10 (peer) {b['nice10_held_pct']:5.1f} % / {b['nice10_other_pct']:5.1f} %")
PY
