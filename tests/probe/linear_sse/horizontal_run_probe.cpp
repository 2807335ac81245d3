// The row reads of the SSE design with their horizontal runs and a diagonal
// run that must not be reached (it traps), so that the horizontal runs can
// be held against the model end to end with nothing else in the way.
#include "rows/linear_sse/horizontal.h"
#include "rows/linear_sse/read.h"
#include "tests/probe/row_probe_entries.h"

using namespace u8;
using namespace u8::U8_NS;
using namespace u8::U8_NS::linear_sse;

namespace {

template <int S, Layout L>
struct NoDiagonal {
  static void run(const LinearRun&, const RowOutput<L>&) { __builtin_trap(); }
};

template <int S, Layout L>
int32_t probe(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, RowOutput<L> out) {
  return linear_row_read<S, L, HorizontalRun<S, L>, NoDiagonal<S, L>>(r, n, count, start, step, out);
}

}  // namespace

U8_ROW_PROBE_ENTRIES(u8_hrun_probe_clamp, 17, probe)
U8_ROW_PROBE_ENTRIES(u8_hrun_probe_clamp_edge, 18, probe)
