// __read_array_2d_ff_*: the row reads that run the group loop, in both
// layouts. Nearest clamp (1, 9) and unnormalized linear clamp and
// clamp_edge (17, 18) have row reads of their own and are not defined here.
#include "quad2d/read4.h"
#include "rows/row_read.h"
#if U8_ISA_AVX
#include "quad2d/read8_kernel.h"
#endif

using namespace u8;
using namespace u8::U8_NS;

namespace u8 {
namespace U8_NS {
template <int S, Layout L>
U8_INLINE int32_t group_loop(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, RowOutput<L> out) {
#if U8_ISA_AVX
  return row_read_pairs<Read4_2d<S, L>, Read8_2d<S>>(r, n, count, start, step, out);
#else
  return row_read<Read4_2d<S, L>>(r, n, count, start, step, out);
#endif
}
}  // namespace U8_NS
}  // namespace u8

U8_ROW_GROUP_LOOP_SAMPLERS(U8_ROW_READ_ENTRIES, group_loop)
