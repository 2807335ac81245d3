// __read4_2d_ff_*_linear_*: the eight linear samplers in both layouts, in
// every build. The AVX members are the same engine over the AVX vector
// layer: index work, tests and byte widening on 128-bit vectors (the only
// integer width first-generation AVX has), the blends on Quad's two 256-bit
// vectors, and the coordinates taken from the low halves of ymm0 and ymm1
// (an F4 argument is the xmm half, so the upper halves are never read).
#include "pixel/quad_entry.h"
#include "quad2d/read4_linear.h"

using namespace u8;
using namespace u8::U8_NS;

#define U8_READ4_LINEAR(s, words, layout, L)                                         \
  U8_QUAD_ENTRY(read4_2d_ff, words, layout, (const ImageRecord* rec, F4 x, F4 y)) { \
    store_quad(out, read4_2d_linear<s, L>(rec, x, y));                               \
  }

U8_LINEAR_SAMPLERS(U8_READ4_LINEAR, transposed, Layout::Planar)
U8_LINEAR_SAMPLERS(U8_READ4_LINEAR, plain, Layout::Pixel)
