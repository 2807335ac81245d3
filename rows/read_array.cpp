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

#define U8_GENERIC_ROW_NEAREST_SAMPLERS(X, ...)                \
  X(0, unnormalized_nearest_clamp_none, __VA_ARGS__)           \
  X(2, unnormalized_nearest_clamp_edge, __VA_ARGS__)           \
  X(8, normalized_nearest_clamp_none, __VA_ARGS__)             \
  X(10, normalized_nearest_clamp_edge, __VA_ARGS__)            \
  X(11, normalized_nearest_clamp_repeat, __VA_ARGS__)          \
  X(12, normalized_nearest_clamp_mirrored_repeat, __VA_ARGS__)
#define U8_GENERIC_ROW_LINEAR_SAMPLERS(X, ...)                 \
  X(16, unnormalized_linear_clamp_none, __VA_ARGS__)           \
  X(24, normalized_linear_clamp_none, __VA_ARGS__)             \
  X(25, normalized_linear_clamp, __VA_ARGS__)                  \
  X(26, normalized_linear_clamp_edge, __VA_ARGS__)             \
  X(27, normalized_linear_clamp_repeat, __VA_ARGS__)           \
  X(28, normalized_linear_clamp_mirrored_repeat, __VA_ARGS__)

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

U8_GENERIC_ROW_NEAREST_SAMPLERS(U8_ROW_READ_ENTRIES, group_loop)
U8_GENERIC_ROW_LINEAR_SAMPLERS(U8_ROW_READ_ENTRIES, group_loop)
