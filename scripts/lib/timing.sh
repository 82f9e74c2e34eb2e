# Whole-process figures for the bench scripts, with GNU time (/usr/bin/time, Debian's
# "time", which scripts/setup.sh installs). Source this file.
#
#   tm_require TOOL PACKAGE [TOOL PACKAGE ...]
#       ends the script with one line naming the package when a tool is missing
#   tm_compare RUNS NAME_A LINE_A NAME_B LINE_B
#       runs the shell lines A and B once each to warm up, then RUNS times in turn
#       (A B A B ...), their output thrown away; prints per side every run's wall
#       seconds and the medians of wall seconds, CPU seconds (user + system) and peak
#       resident memory, then the medians of the pairs' ratios A/B. The ratios are left
#       in tm_wall_ratio, tm_cpu_ratio and tm_peak_ratio, the medians in
#       tm_wall_a/_b, tm_cpu_a/_b and tm_peak_a/_b (KiB).
#   tm_before (a shell line, empty by default)
#       when set, runs before every run (warm-ups included), outside the timing: a
#       cold-cache comparison drops the caches there
#   tm_warm_up (1 by default)
#       0 leaves out the warm-up runs
# A ratio is taken pair by pair, so a machine whose speed drifts over the runs still
# gives a fair one. Each line runs under `sh -c`: write `exec CMD` so the figures are
# CMD's own.

export LC_NUMERIC=C

tm_require() {
  while [ $# -ge 2 ]; do
    if [ "${1#/}" != "$1" ]; then [ -x "$1" ]; else command -v "$1" >/dev/null; fi ||
      { echo "$(basename "$0"): $1 is missing (apt-get install $2)" >&2; exit 2; }
    shift 2
  done
}
tm_require /usr/bin/time time

tm_median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# One run of the shell line: prints "WALL CPU PEAK_KIB". A run that fails ends the
# script with the line, its status and the end of what it wrote on standard error: the
# time of a program that stopped early is no figure.
tm_run() {
  local stats errors t0 t1 status=0
  if [ -n "${tm_before:-}" ]; then sh -c "$tm_before" >/dev/null || { echo "$(basename "$0"): FAIL: $tm_before" >&2; return 1; }; fi
  stats=$(mktemp)
  errors=$(mktemp)
  t0=$EPOCHREALTIME
  /usr/bin/time -q -f '%U %S %M' -o "$stats" sh -c "$1" >/dev/null 2>"$errors" || status=$?
  t1=$EPOCHREALTIME
  if [ "$status" -ne 0 ]; then
    { echo "$(basename "$0"): FAIL: exit status $status from: $1"; tail -n 5 "$errors"; } >&2
    rm -f "$stats" "$errors"
    return 1
  fi
  tail -n 1 "$stats" | awk -v a="$t0" -v b="$t1" '{ printf "%.4f %.3f %d\n", b - a, $1 + $2, $3 }'
  rm -f "$stats" "$errors"
}

tm_compare() {
  local runs=$1 name_a=$2 line_a=$3 name_b=$4 line_b=$5 i w c m
  local wall_a=() cpu_a=() peak_a=() wall_b=() cpu_b=() peak_b=() wr=() cr=() pr=()
  if [ "${tm_warm_up:-1}" != 0 ]; then
    tm_run "$line_a" >/dev/null || exit 1
    tm_run "$line_b" >/dev/null || exit 1
  fi
  for ((i = 0; i < runs; i++)); do
    w=$(tm_run "$line_a") || exit 1; read -r w c m <<<"$w"; wall_a+=("$w"); cpu_a+=("$c"); peak_a+=("$m")
    w=$(tm_run "$line_b") || exit 1; read -r w c m <<<"$w"; wall_b+=("$w"); cpu_b+=("$c"); peak_b+=("$m")
    wr+=("$(awk -v a="${wall_a[i]}" -v b="$w" 'BEGIN { printf "%.4f", a / b }')")
    cr+=("$(awk -v a="${cpu_a[i]}" -v b="$c" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')")
    pr+=("$(awk -v a="${peak_a[i]}" -v b="$m" 'BEGIN { printf "%.4f", a / b }')")
  done
  tm_wall_a=$(printf '%s\n' "${wall_a[@]}" | tm_median); tm_wall_b=$(printf '%s\n' "${wall_b[@]}" | tm_median)
  tm_cpu_a=$(printf '%s\n' "${cpu_a[@]}" | tm_median); tm_cpu_b=$(printf '%s\n' "${cpu_b[@]}" | tm_median)
  tm_peak_a=$(printf '%s\n' "${peak_a[@]}" | tm_median); tm_peak_b=$(printf '%s\n' "${peak_b[@]}" | tm_median)
  tm_wall_ratio=$(printf '%s\n' "${wr[@]}" | tm_median | awk '{ printf "%.2f", $1 }')
  tm_cpu_ratio=$(printf '%s\n' "${cr[@]}" | tm_median | awk '{ printf "%.2f", $1 }')
  tm_peak_ratio=$(printf '%s\n' "${pr[@]}" | tm_median | awk '{ printf "%.2f", $1 }')
  local width=$(( ${#name_a} > ${#name_b} ? ${#name_a} : ${#name_b} ))
  printf "%-${width}s  wall %s s (median %s s); CPU median %s s; peak median %s KiB\n" \
    "$name_a" "${wall_a[*]}" "$tm_wall_a" "$tm_cpu_a" "$tm_peak_a"
  printf "%-${width}s  wall %s s (median %s s); CPU median %s s; peak median %s KiB\n" \
    "$name_b" "${wall_b[*]}" "$tm_wall_b" "$tm_cpu_b" "$tm_peak_b"
  echo "ratios, medians of $runs pairs: wall $tm_wall_ratio, CPU $tm_cpu_ratio, peak memory $tm_peak_ratio"
}
