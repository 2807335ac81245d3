// The unnormalized linear row reads of the SSE builds with their horizontal
// runs and a sloped run that must not be reached (it traps): compiled once
// per build with that build's flags, outside the library, so that the
// horizontal runs can be held against the model end to end before the row
// read entries are defined.
#include "rows/linear_row_horizontal.h"
#include "rows/linear_row_read.h"
#include "tests/probe/row_probe_entries.h"

using namespace u8;
using namespace u8::U8_NS;

#if !U8_ISA_AVX
namespace {

template <int S, Layout L>
struct NoSloped {
  static void run(const LinearRun&, const RowOutput<L>&) { __builtin_trap(); }
};

template <int S, Layout L>
int32_t probe(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, RowOutput<L> out) {
  return linear_row_read<S, L, HorizontalRun<S, L>, NoSloped<S, L>>(r, n, count, start, step, out);
}

}  // namespace

U8_ROW_PROBE_ENTRIES(u8_hrun_probe_clamp, 17, probe)
U8_ROW_PROBE_ENTRIES(u8_hrun_probe_clamp_edge, 18, probe)
#endif
