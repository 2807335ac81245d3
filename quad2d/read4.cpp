// __read4_2d_ff_*: the sixteen samplers in both layouts, in every build.
// Each entry is the sampling function the eight-pixel and row reads call
// directly (Read4_2d), in the form that returns its results in the entry's
// registers (Read4_2d::entry, pixel/quad_entry.h). In the AVX build the
// same engines run over the AVX vector layer: index work, tests and byte
// widening on 128-bit vectors (the only integer width first-generation AVX
// has), the blends on Quad's two 256-bit vectors, and the coordinates taken
// from the low halves of ymm0 and ymm1 (an F4 argument is the xmm half, so
// the upper halves are never read).
#include "pixel/quad_entry.h"
#include "quad2d/read4.h"

using namespace u8;
using namespace u8::U8_NS;

#if U8_INSTRUMENTED
// Sanitizer and coverage builds run code of their own after a call (stack
// unpoisoning, callbacks), which may reuse the result registers the other
// form pins: there the entries take the stub form, with the same results.
#define U8_READ4(s, words, layout, L)                                                \
  U8_QUAD_ENTRY(read4_2d_ff, words, layout, (const ImageRecord* rec, F4 x, F4 y)) { \
    store_quad(out, Read4_2d<s, L>::read(rec, x, y));                               \
  }
#else
#define U8_READ4(s, words, layout, L)                                                             \
  U8_QUAD_ENTRY_IN_REGISTERS(read4_2d_ff, words, layout, (const ImageRecord* rec, F4 x, F4 y)) { \
    return Read4_2d<s, L>::entry(rec, x, y);                                                         \
  }
#endif

U8_FLOAT_SAMPLERS(U8_READ4, transposed, Layout::Planar)
U8_FLOAT_SAMPLERS(U8_READ4, plain, Layout::Pixel)
