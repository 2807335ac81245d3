#!/usr/bin/env bash
# Instructions per pixel of one entry, the entry and everything it calls,
# counted by callgrind while one benchmark of bench/ runs a fixed number of
# iterations. A developer tool, not part of CI; installs valgrind from
# Debian's packages when it is missing.
#
#   scripts/callgrind_per_pixel.sh BENCHMARK ENTRY [ITERATIONS]
#
# BENCHMARK: one benchmark's full name as u8_bench --benchmark_list_tests
# prints it; ENTRY: the symbol of the entry it calls (nm build/libunorm8_rgba.so
# lists them; give the exact name: a pattern that also matches a callee of
# the entry would switch counting off inside it). ITERATIONS defaults to 20.
# BUILD_DIR (default build) holds a build with the benchmarks; U8_LIBRARY
# picks another build of the library, as for the benchmarks. Example:
#
#   scripts/callgrind_per_pixel.sh \
#     read8/normalized_linear_clamp_edge/span/64x64/transposed/AVX10 \
#     __read8_2d_ff_normalized_linear_clamp_edge_transposed_unorm8_rgba_AVX10
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
name=$1 entry=$2 iterations=${3:-20}
bench=${BUILD_DIR:-build}/bench/u8_bench
[ -x "$bench" ] || { echo "no $bench: build the benchmarks first (cmake --build ${BUILD_DIR:-build})" >&2; exit 1; }

if ! command -v valgrind >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq valgrind
  elif command -v sudo >/dev/null; then
    sudo apt-get update -qq && sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq valgrind
  else
    echo "valgrind is missing and sudo is not available: as root, run apt-get install valgrind" >&2
    exit 1
  fi
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The benchmark's name gains "/iterations:N" under a fixed iteration count.
filter="^${name}(/iterations:[0-9]+)?\$"
valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" --toggle-collect="$entry" \
  "$bench" --u8_iterations="$iterations" --benchmark_filter="$filter" --benchmark_format=json \
  >"$out/run.json" 2>"$out/valgrind.log" || { cat "$out/valgrind.log" >&2; exit 1; }

instructions=$(callgrind_annotate "$out/callgrind.out" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
[[ $instructions =~ ^[0-9]+$ ]] || instructions=0  # nothing collected
python3 - "$out/run.json" "$instructions" "$name" "$entry" <<'EOF'
import json, sys
instructions, name, entry = int(sys.argv[2]), sys.argv[3], sys.argv[4]
try:
    runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
except ValueError:
    runs = []  # no benchmark matched: no report at all
if len(runs) != 1:
    sys.exit(f"{name}: {len(runs)} benchmarks ran (want one; names: u8_bench --benchmark_list_tests)")
run = runs[0]
if run.get("error_occurred"):
    sys.exit(f"{name}: {run.get('error_message')}")
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
# pixels_per_second is pixels per iteration over CPU seconds per iteration.
pixels = round(run["pixels_per_second"] * run["cpu_time"] * scale) * run["iterations"]
if instructions == 0:
    sys.exit(f"{entry}: no instruction counted (is it the entry this benchmark calls?)")
print(f"{instructions / pixels:.1f} instructions per pixel: {entry} and its callees, "
      f"{instructions} instructions for {pixels} pixels ({run['iterations']} iterations of {name})")
EOF
