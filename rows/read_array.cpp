// __read_array_2d_ff_*: the row reads that run the group loop, in both
// layouts. Nearest clamp (1, 9) and unnormalized linear clamp and
// clamp_edge (17, 18) have row reads of their own and are not defined here.
#include "quad2d/read4.h"
#include "rows/row_read.h"

using namespace u8;
using namespace u8::U8_NS;

#define U8_GENERIC_ROW_NEAREST_SAMPLERS(X, ...)                \
  X(0, unnormalized_nearest_clamp_none, __VA_ARGS__)           \
  X(2, unnormalized_nearest_clamp_edge, __VA_ARGS__)           \
  X(8, normalized_nearest_clamp_none, __VA_ARGS__)             \
  X(10, normalized_nearest_clamp_edge, __VA_ARGS__)            \
  X(11, normalized_nearest_clamp_repeat, __VA_ARGS__)          \
  X(12, normalized_nearest_clamp_mirrored_repeat, __VA_ARGS__)

// The transposed A pointer is the seventh integer argument: on the stack.
#define U8_ROW_READ_TRANSPOSED(s, words, ...)                                                           \
  U8_ENTRY(int32_t, read_array_2d_ff, words, transposed,                                                \
           (const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* pr, float* pg,   \
            float* pb, float* pa)) {                                                                     \
    return row_read<Read4_2d<s, Layout::Planar>>(r, n, count, start, step,                               \
                                                 RowOutput<Layout::Planar>{pr, pg, pb, pa});             \
  }
#define U8_ROW_READ_PLAIN(s, words, ...)                                                                \
  U8_ENTRY(int32_t, read_array_2d_ff, words, plain,                                                     \
           (const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* pixels)) {        \
    return row_read<Read4_2d<s, Layout::Pixel>>(r, n, count, start, step, RowOutput<Layout::Pixel>{pixels}); \
  }

U8_GENERIC_ROW_NEAREST_SAMPLERS(U8_ROW_READ_TRANSPOSED)
U8_GENERIC_ROW_NEAREST_SAMPLERS(U8_ROW_READ_PLAIN)
