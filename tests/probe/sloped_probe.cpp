// The unnormalized linear row reads of the SSE builds with the real run
// set-up, path choice and sloped runs, reachable before their entries are.
// Horizontal runs are not built here: a probe call that would take one
// traps, so the tests pass sloped runs only. SSE builds only: the AVX row
// reads cut their runs otherwise.
#include "pixel/build.h"

#if !U8_ISA_AVX
#include "rows/linear_row_sloped.h"
#include "tests/probe/row_probe_entries.h"

using namespace u8;
using namespace u8::U8_NS;

namespace {
template <int S, Layout L>
struct NoHorizontalRun {
  static void forward(const LinearRun&, const RowOutput<L>&) { __builtin_trap(); }
  static void backward(const LinearRun&, const RowOutput<L>&) { __builtin_trap(); }
};
template <int S, Layout L>
int32_t probe(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, RowOutput<L> out) {
  return linear_row_read<S, L, NoHorizontalRun<S, L>, SlopedRun<S, L>>(r, n, count, start, step, out);
}
}  // namespace

U8_ROW_PROBE_ENTRIES(u8_sloped_probe_clamp, 17, probe)
U8_ROW_PROBE_ENTRIES(u8_sloped_probe_clamp_edge, 18, probe)
#endif
