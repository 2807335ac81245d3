#!/usr/bin/env bash
# Builds the library, the tests and the benchmarks; runs the tests and a
# benchmark smoke run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# No name defined twice across the tests, the fuzz driver and the benchmarks.
bash scripts/odr_check.sh
# Every benchmark once, briefly: no crash, no error (timing is not checked).
bash scripts/bench_smoke.sh "$build"

# The library must build and pass with clang as well (CI runs both).
if [ "${U8_WITH_CLANG:-0}" = 1 ] && command -v clang++ >/dev/null; then
  cmake -S . -B "${build}-clang" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DU8_BENCH=OFF
  cmake --build "${build}-clang" -j "$(nproc)"
  ctest --test-dir "${build}-clang" --output-on-failure -j "$(nproc)"
fi
