#!/usr/bin/env bash
# The bench helper's comparison: a timed line that fails, on either side or killed by a
# signal, ends the script with the line named instead of giving figures; two lines that
# succeed give their ratios.
set -uo pipefail
helper=$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/timing.sh
failures=0

# Runs tm_compare on the two lines in a script of its own; prints its output and status.
compare() {
  bash -c 'set -euo pipefail; source "$1"; tm_compare 2 a "$2" b "$3"; echo "ratio $tm_wall_ratio"' compare "$helper" "$1" "$2" 2>&1
}

for lines in 'exit 3|exec true' 'exec true|echo broken >&2; exit 1' 'exec true|kill -KILL $$'; do
  a=${lines%%|*} b=${lines#*|}
  out=$(compare "$a" "$b"); status=$?
  if [ "$status" -eq 0 ] || grep -q '^ratio' <<<"$out" || ! grep -q 'FAIL: exit status' <<<"$out"; then
    echo "not failed honestly: A '$a', B '$b' (status $status):"; printf '%s\n' "$out"; failures=$((failures + 1))
  fi
done
grep -q 'broken' <<<"$(compare 'exec true' 'echo broken >&2; exit 1')" ||
  { echo "the failing line's error output is not shown"; failures=$((failures + 1)); }

out=$(compare 'exec true' 'exec true'); status=$?
[ "$status" -eq 0 ] && grep -q '^ratio [0-9]' <<<"$out" ||
  { echo "two lines that succeed give no ratio (status $status):"; printf '%s\n' "$out"; failures=$((failures + 1)); }
exit $((failures > 0))
