#!/usr/bin/env bash
# Before/after table of two builds of the library under the same benchmark
# executable: every benchmark's pixels per second with BEFORE and with
# AFTER loaded (through U8_LIBRARY), their ratio, and per family (the first
# component of the name) the geometric mean of the ratios. The scalar-model
# baselines are left out (they do not depend on the library). Benchmark by
# benchmark, the two libraries run in turn, ROUNDS times each (default 3),
# and each keeps its best rate: the two sides of a ratio are measured
# seconds apart, which damps the drift of a busy machine. Two identical
# libraries (an A/A run, all benchmarks at --benchmark_min_time=0.1, 15
# minutes) gave family means within 7 % of 1 on a shared 15-core machine:
# below that, a family's change is noise there.
#
#   scripts/bench_compare.sh BEFORE.so AFTER.so [u8_bench flags...]
#
# e.g., with the library of an earlier commit built in build-base:
#   scripts/bench_compare.sh build-base/libunorm8_rgba.so build/libunorm8_rgba.so \
#     --benchmark_filter='^read8/' --benchmark_min_time=0.1
# BUILD_DIR (default build) holds the benchmark executable.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
before=$(realpath "$1") after=$(realpath "$2")
shift 2
bench=${BUILD_DIR:-build}/bench/u8_bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
i=0
"$bench" "$@" --benchmark_list_tests | grep -v '/model$' | while read -r name; do
  i=$((i + 1))
  for round in $(seq "${ROUNDS:-3}"); do
    sides="before after"
    [ $((round % 2)) = 0 ] && sides="after before"  # neither side always first
    for side in $sides; do
      U8_LIBRARY=${!side} "$bench" "$@" --benchmark_filter="^${name}\$" --benchmark_format=json \
        >"$out/$side.$i.$round.json" 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
    done
  done
done
python3 - "$out" <<'EOF'
import glob, json, math, sys
def rates(side):
    r = {}
    # side.<benchmark>.<round>.json, in the order of the list
    for path in sorted(glob.glob(f"{sys.argv[1]}/{side}.*.json"), key=lambda p: int(p.split(".")[-3])):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("run_type") == "iteration" and not b.get("error_occurred") and "pixels_per_second" in b:
                r[b["run_name"]] = max(r.get(b["run_name"], 0.0), b["pixels_per_second"])
    return r
before, after = rates("before"), rates("after")
names = [n for n in after if n in before and "/model" not in n]
width = max((len(n) for n in names), default=10)
print(f"{'benchmark':<{width}}  {'before px/s':>12}  {'after px/s':>12}  after/before")
families = {}
for n in names:
    ratio = after[n] / before[n]
    families.setdefault(n.split("/")[0], []).append(ratio)
    print(f"{n:<{width}}  {before[n]:12.4g}  {after[n]:12.4g}  {ratio:8.3f}")
print("\nper family (geometric mean of after/before):")
for f, rs in families.items():
    print(f"  {f:<28} {math.exp(sum(map(math.log, rs)) / len(rs)):6.3f}  ({len(rs)} benchmarks)")
EOF
