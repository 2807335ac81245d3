// __read8_2d_ff_*: the eight-pixel reads of the sixteen samplers, in both
// layouts: the block of two four-pixel reads of the same sampler, build and
// layout. The AVX build computes them in one eight-wide kernel
// (quad2d/read8_kernel.h); the SSE builds call the four-pixel read twice.
#include "quad2d/read4.h"
#include "quad2d/read8.h"
#if U8_ISA_AVX
#include "quad2d/read8_kernel.h"
#endif

using namespace u8;
using namespace u8::U8_NS;

template <int S, Layout L>
U8_INLINE float* read8_2d_of(float* block, const ImageRecord* r, const V8& x, const V8& y) {
#if U8_ISA_AVX
  if constexpr (filter_mode(S) == kNearest && L == Layout::Pixel) {
    const Words8 w = read8_nearest_words<S>(r, x, y);
    const QuadDecoder<L> d(r);
    store_block8<false>(block, d.decode(w.w0), d.decode(w.w1));
    return block;
  } else if constexpr (filter_mode(S) == kNearest) {
    store_planes8<L>(block, Read8_2d<S>::read(r, x, y));
    return block;
  } else {
    return read8_2d_linear_block<S, L>(block, r, x, y);
  }
#else
  return read8_2d<Read4_2d<S, L>, L>(block, r, x, y);
#endif
}

#define U8_READ8(s, words, layout, L)                                                       \
  U8_ENTRY(float*, read8_2d_ff, words, layout, (float* block, const ImageRecord* r, V8 x, V8 y)) { \
    return read8_2d_of<s, L>(block, r, x, y);                                               \
  }

U8_FLOAT_SAMPLERS(U8_READ8, transposed, Layout::Planar)
U8_FLOAT_SAMPLERS(U8_READ8, plain, Layout::Pixel)
