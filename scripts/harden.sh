#!/usr/bin/env bash
# Hardening checks; CI (.ci/run) runs them all before the ordinary tests:
#   sanitize  the whole test suite built with AddressSanitizer and
#             UndefinedBehaviorSanitizer (library and tests, no recovery),
#             and the concurrency test under ThreadSanitizer;
#   fuzz      a libFuzzer run over every built entry, FUZZ_SECONDS long
#             (default 90), corpus kept in the build directory; its progress
#             goes to fuzz.log there, and only its summary (and, on failure,
#             the end of the log) to the output;
#   install   cmake --install into a temporary prefix, then a C host project
#             and the example host built against the installed package.
# With no argument: all three. HARDEN_DIR (default build-harden) holds the
# build trees.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${HARDEN_DIR:-build-harden}
jobs=$(nproc)
common=(-G Ninja -DU8_BENCH=OFF -DU8_EXAMPLES=OFF)

sanitize() {
  cmake -S . -B "$out/asan" "${common[@]}" -DU8_SANITIZE=address,undefined
  cmake --build "$out/asan" -j "$jobs"
  # test_binary audits the machine code that ships; instrumented code is not it.
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$out/asan" --output-on-failure -j "$jobs" -E '^test_binary$'
  cmake -S . -B "$out/tsan" "${common[@]}" -DU8_SANITIZE=thread
  cmake --build "$out/tsan" -j "$jobs" --target test_concurrency
  TSAN_OPTIONS=halt_on_error=1 "$out/tsan/tests/test_concurrency"
}

fuzz() {
  cmake -S . -B "$out/fuzz" "${common[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DU8_FUZZ=ON
  cmake --build "$out/fuzz" -j "$jobs" --target u8_fuzz
  mkdir -p "$out/fuzz/corpus"
  local log="$out/fuzz/fuzz.log" status=0
  echo "fuzz: ${FUZZ_SECONDS:-90} s of libFuzzer, progress in $log"
  "$out/fuzz/tests/u8_fuzz" -max_total_time="${FUZZ_SECONDS:-90}" -max_len=1024 -print_final_stats=1 \
    -artifact_prefix="$out/fuzz/" "$out/fuzz/corpus" >"$log" 2>&1 || status=$?
  # The last progress line (runs, coverage, corpus), the run count and the stats.
  grep -E '^#[0-9]+[[:space:]]+DONE|^Done [0-9]+ runs|^stat::' "$log" || true
  echo "fuzz: corpus of $(find "$out/fuzz/corpus" -type f | wc -l) inputs in $out/fuzz/corpus"
  if [ "$status" -ne 0 ]; then
    echo "fuzz: FAILED (exit status $status); the end of $log:"
    tail -n 80 "$log"
    return "$status"
  fi
  echo "fuzz: passed"
}

install() {
  local prefix
  prefix=$(mktemp -d)
  cmake -S . -B "$out/release" "${common[@]}" -DCMAKE_BUILD_TYPE=Release -DU8_TESTS=OFF
  cmake --build "$out/release" -j "$jobs"
  cmake --install "$out/release" --prefix "$prefix"
  cmake -S tests/install -B "$out/host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
  cmake --build "$out/host"
  ctest --test-dir "$out/host" --output-on-failure
  cmake -S examples -B "$out/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
  cmake --build "$out/example"
  "$out/example/example_host"
  rm -rf "$prefix"
}

case "${1:-all}" in
  sanitize) sanitize ;;
  fuzz) fuzz ;;
  install) install ;;
  # Plain calls, not an && list: bash ignores set -e inside a function that
  # stands on the left of &&, which would let a failing step pass.
  all)
    sanitize
    fuzz
    install
    ;;
  *) echo "usage: $0 [sanitize|fuzz|install]" >&2; exit 2 ;;
esac
