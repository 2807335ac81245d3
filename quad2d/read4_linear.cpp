// __read4_2d_ff_*_linear_*: the eight linear samplers in both layouts, in
// the SSE2 and SSE4.1 builds. The AVX build's members are not defined here
// yet: their slots keep the placeholder until that build's layout of the
// blends is in place.
#include "pixel/quad_entry.h"
#include "quad2d/read4_linear.h"

#if !U8_ISA_AVX

using namespace u8;
using namespace u8::U8_NS;

#define U8_READ4_LINEAR(s, words, layout, L)                                         \
  U8_QUAD_ENTRY(read4_2d_ff, words, layout, (const ImageRecord* rec, F4 x, F4 y)) { \
    store_quad(out, read4_2d_linear<s, L>(rec, x, y));                               \
  }

U8_LINEAR_SAMPLERS(U8_READ4_LINEAR, transposed, Layout::Planar)
U8_LINEAR_SAMPLERS(U8_READ4_LINEAR, plain, Layout::Pixel)

#endif
