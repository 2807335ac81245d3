#!/bin/bash
# Texel loads, record and constant-block reads and stores of the unnormalized
# linear row reads, call by call, of two builds of the library:
#   scripts/row_load_trace/run.sh OLD.so NEW.so [N]
# prints the calls whose accesses differ (Counter() when none do). With
# TRACER=quad_tracer.cpp, the same of the 2D linear four-pixel, eight-pixel
# and generic row reads (which.py then does not apply: give no N). Needs
# valgrind and a build tree in build/ (for the test host). About two minutes.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
g++ -std=c++17 -O1 -I"$root" -I"$root/tests" "$here/${TRACER:-tracer.cpp}" "$root/build/tests/libu8_host.a" \
  -lgtest -ldl -lpthread -o "$work/tracer"
trace() {
  U8_LIBRARY=$1 valgrind --tool=lackey --trace-mem=yes --log-fd=1 "$work/tracer" 2>&1 | python3 "$here/accesses.py" "$2"
}
trace "$1" "$work/old.trace" &
trace "$2" "$work/new.trace"
wait
python3 "$here/compare.py" "$work/old.trace" "$work/new.trace" "${3:-5}"
rm -rf "$work"
