#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz in a build of their own (clang, with
# the address and undefined-behaviour sanitizers) and runs each for SECONDS,
# starting from the seeds in tests/fuzz/seeds/TARGET. A target that finds a crash
# stops and leaves the input in build-fuzz/crashes/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET ...]   (default: 180 s each, all targets)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_FUZZ_BUILD_DIR:-$root/build-fuzz}
command -v clang++ >/dev/null || { echo "clang is missing (apt-get install clang libclang-rt-14-dev)"; exit 2; }
seconds=${1:-180}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(proc_readers cpu_list ollama_answers mac_tool_output)
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVIMO_BUILD_TESTS=OFF -DTAVIMO_BUILD_BENCH=OFF -DTAVIMO_BUILD_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
mkdir -p "$build/crashes"
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  seeds=$root/tests/fuzz/seeds/$t
  [ -d "$seeds" ] || seeds=
  echo "== $t: $seconds s"
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" \
    "$corpus" ${seeds:+"$seeds"} 2>&1 | grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)|INFO: Loaded|Test unit written" || true
done
