#!/usr/bin/env bash
# Compares the results of two builds of the library on the same seeded fuzz
# cases: every read of every entry, in and out of the callers' limits, each
# build's result bits hashed per case. A restructure or a new kernel must
# leave the two digests equal.
#   scripts/compare_outputs.sh OLD.so NEW.so [cases per entry] [test_fuzz]
# Keep a copy of the library from before the change (cp build/libunorm8_rgba.so
# /tmp/before.so), rebuild, then compare it with build/libunorm8_rgba.so.
set -euo pipefail
old=$1 new=$2 cases=${3:-300}
driver=${4:-build/tests/test_fuzz}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for side in old new; do
  lib=${!side}
  U8_LIBRARY=$(realpath "$lib") U8_FUZZ_CASES=$cases U8_FUZZ_DIGEST="$dir/$side" \
    "$driver" --gtest_brief=1 >"$dir/$side.log" 2>&1 || true
done
total=$(wc -l <"$dir/old")
if cmp -s "$dir/old" "$dir/new"; then
  echo "same results on all $total cases ($cases per entry)"
  exit 0
fi
echo "results differ on $(diff "$dir/old" "$dir/new" | grep -c '^>') of $total cases; first ones (old < > new):"
diff "$dir/old" "$dir/new" | head -20
exit 1
