#!/usr/bin/env bash
# One definition per name across every host-side C++ source: the tests, the
# fuzz driver, the test host and the benchmarks. A class defined twice with
# different members (two models that use one name, say) links silently and
# corrupts whatever code the linker keeps for only one of them, as it once
# did to the row benchmarks' vectors. GCC's link-time type merging sees all
# translation units at once and reports every such pair. The probes are left
# out: they compile library code, whose types are per build by namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
odr=$(mktemp -d)
trap 'rm -rf "$odr"' EXIT
printf '%s\n' tests/*.cpp tests/host/*.cpp tests/fuzz/*.cpp bench/*.cpp | ODR="$odr" xargs -P "$(nproc)" -I{} sh -c \
  'g++ -std=c++17 -O0 -flto -DU8_LIBRARY_PATH=\"\" -DU8_FILL_TRACE_LIBRARY=\"\" -I. -Itests -c "$1" -o "$ODR/$(echo "$1" | tr / _).o"' sh {}
g++ -flto -O0 -Werror=odr -r -nostdlib "$odr"/*.o -o "$odr/all.o"
echo "odr check: $(ls "$odr"/*.o | wc -l) host-side sources, one definition per name"
