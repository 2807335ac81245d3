// The row reads of the SSE design with the real run set-up, path choice
// and diagonal runs, and a horizontal run that must not be reached (it
// traps): the tests pass diagonal runs only.
#include "rows/linear_sse/diagonal.h"
#include "tests/probe/row_probe_entries.h"

using namespace u8;
using namespace u8::U8_NS;
using namespace u8::U8_NS::linear_sse;

namespace {
template <int S, Layout L>
struct NoHorizontalRun {
  static void forward(const LinearRun&, const RowOutput<L>&) { __builtin_trap(); }
  static void backward(const LinearRun&, const RowOutput<L>&) { __builtin_trap(); }
};
template <int S, Layout L>
int32_t probe(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, RowOutput<L> out) {
  return linear_row_read<S, L, NoHorizontalRun<S, L>, DiagonalRun<S, L>>(r, n, count, start, step, out);
}
}  // namespace

U8_ROW_PROBE_ENTRIES(u8_diagonal_probe_clamp, 17, probe)
U8_ROW_PROBE_ENTRIES(u8_diagonal_probe_clamp_edge, 18, probe)
