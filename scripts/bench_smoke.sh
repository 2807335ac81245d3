#!/usr/bin/env bash
# Benchmark smoke run: every benchmark once, briefly. Fails when the
# executable crashes or aborts, when a benchmark reports an error (a skip
# because this processor cannot run a build excepted); checks no timing.
# scripts/test.sh runs scripts/odr_check.sh before it, which keeps two
# definitions of one name out of the benchmarks.
# Usage: scripts/bench_smoke.sh [build directory, default build]; the
# directory must be configured with the benchmarks (U8_BENCH=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

cmake --build "$build" --target u8_bench
log="$build/bench_smoke.log"
start=$(date +%s)
"$build/bench/u8_bench" --benchmark_min_time=0.001 --benchmark_color=false >"$log" 2>&1 || {
  tail -n 20 "$log"
  echo "bench smoke: u8_bench failed (full output in $log)" >&2
  exit 1
}
if grep 'ERROR OCCURRED' "$log" | grep -v "this processor cannot run the build"; then
  echo "bench smoke: the benchmarks above reported an error (full output in $log)" >&2
  exit 1
fi
echo "bench smoke: $(grep -cE '^[A-Za-z0-9_]+/' "$log") benchmarks, no crash and no error, in $(($(date +%s) - start)) s"
