// Eight-pixel 2D nearest reads of the AVX build: the nearest rule on all
// eight lanes at once (256-bit float operations, the integer steps on the
// two 128-bit halves), the fetch plan of the four-pixel read taken for each
// half of four pixels from its own indices, and both halves' texels decoded
// into eight-pixel planes with one conversion each (or, for the pixel
// results of the eight-pixel reads, by the four-pixel decode of each half,
// which spreads the bytes in pixel order and needs no transpose).
#pragma once

#include "pixel/quad8.h"
#include "quad2d/read4_nearest.h"

namespace u8 {
namespace U8_NS {

// The texel words of the eight pixels at (x, y).
template <int S>
U8_INLINE Words8 read8_nearest_words(const ImageRecord* r, F8 x, F8 y) {
  constexpr int A = address_mode(S);
  constexpr bool N = normalized(S);
  const I8 ix = nearest_index<A, N, 8>(x, size8<0>(r));
  const I8 iy = nearest_index<A, N, 8>(y, size8<1>(r));
  const I4 w0 = fetch_nearest_quad<S>(r, QuadIndex{ix.lo, iy.lo});
  return {w0, fetch_nearest_quad<S>(r, QuadIndex{ix.hi, iy.hi})};
}

template <int S>
U8_INLINE Planes8 read8_2d_nearest(const ImageRecord* r, F8 x, F8 y) {
  const Words8 w = read8_nearest_words<S>(r, x, y);
  return decode8(w.w0, w.w1);
}

}  // namespace U8_NS
}  // namespace u8
