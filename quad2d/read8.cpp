// __read8_2d_ff_*: the eight-pixel reads of the sixteen samplers, in both
// layouts: two four-pixel reads of the same sampler, build and layout.
#include "quad2d/read4.h"
#include "quad2d/read8.h"

using namespace u8;
using namespace u8::U8_NS;

#define U8_READ8(s, words, layout, L)                                                       \
  U8_ENTRY(float*, read8_2d_ff, words, layout, (float* block, const ImageRecord* r, V8 x, V8 y)) { \
    return read8_2d<Read4_2d<s, L>, L>(block, r, x, y);                                    \
  }

U8_FLOAT_SAMPLERS(U8_READ8, transposed, Layout::Planar)
U8_FLOAT_SAMPLERS(U8_READ8, plain, Layout::Pixel)
