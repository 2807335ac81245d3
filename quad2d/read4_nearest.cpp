// __read4_2d_ff_*_nearest_*: the eight nearest samplers in both layouts.
#include "pixel/quad_entry.h"
#include "quad2d/read4_nearest.h"

using namespace u8;
using namespace u8::U8_NS;

#define U8_READ4_NEAREST(s, words, layout, L)                                        \
  U8_QUAD_ENTRY(read4_2d_ff, words, layout, (const ImageRecord* rec, F4 x, F4 y)) { \
    store_quad(out, read4_2d_nearest<s, L>(rec, x, y));                              \
  }

U8_NEAREST_SAMPLERS(U8_READ4_NEAREST, transposed, Layout::Planar)
U8_NEAREST_SAMPLERS(U8_READ4_NEAREST, plain, Layout::Pixel)
