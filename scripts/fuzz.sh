#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz in a build of their own (clang, with
# the address and undefined-behaviour sanitizers) and runs each for SECONDS,
# starting from the seeds in tests/fuzz/seeds/TARGET. A target that finds a crash,
# a leak or undefined behaviour stops and leaves the input in build-fuzz/crashes/, and
# the script then exits with 1 after the other targets have run.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET ...]   (default: 180 s each, all targets)
# TAVIMO_FUZZ_PARALLEL=N runs N targets at once (default 1), each at low priority.
# Needs clang and libclang-rt-14-dev (scripts/setup.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_FUZZ_BUILD_DIR:-$root/build-fuzz}
command -v clang++ >/dev/null || { echo "clang is missing (apt-get install clang libclang-rt-14-dev)"; exit 2; }
seconds=${1:-180}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(proc_readers cpu_list ollama_answers mac_tool_output blocklists traceroute
                                     desktop_entries trash_mounts hosts_section hosts_applies stored_rules_hosts manifests
                                     zip_extract geolocation rule_files)
parallel=${TAVIMO_FUZZ_PARALLEL:-1}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
# Undefined behaviour stops a run like a crash, so its input is kept.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVIMO_BUILD_TESTS=OFF -DTAVIMO_BUILD_BENCH=OFF -DTAVIMO_BUILD_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j"${TAVIMO_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"
mkdir -p "$build/crashes" "$build/logs"

run() {
  local t=$1 corpus=$build/corpus/$1 seeds=$root/tests/fuzz/seeds/$1
  local rc=0
  mkdir -p "$corpus"
  [ -d "$seeds" ] || seeds=
  nice -n 15 "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$t-" "$corpus" ${seeds:+"$seeds"} >"$build/logs/$t.log" 2>&1 || rc=$?
  {
    echo "== $t: $seconds s"
    grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)|INFO: Loaded|Test unit written|runtime error" \
      "$build/logs/$t.log" || true
    if [ "$rc" -ne 0 ]; then
      echo "== $t FAILED (exit $rc); the input is in $build/crashes/"
      touch "$build/logs/$t.failed"
    fi
  }
}
rm -f "$build"/logs/*.failed

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run "$t" &
done
wait
if compgen -G "$build/logs/*.failed" >/dev/null; then exit 1; fi
