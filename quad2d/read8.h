// Eight-pixel 2D reads: two calls of the four-pixel read of the same
// sampler, build and layout, pixels 0-3 then 4-7, and one 128-byte block.
//
// Each half is sampled on its own: every decision of the four-pixel read
// (border gather, span) is taken per half, never for the eight pixels as
// one run. Both calls return before the first store, so a block that
// overlaps the image or the coordinates holds what was sampled at the call.
#pragma once

#include "pixel/quad.h"

namespace u8 {
namespace U8_NS {

template <class Read4, Layout L>
U8_INLINE float* read8_2d(float* block, const ImageRecord* r, const V8& x, const V8& y) {
  const F4 x_lo = half<0>(x), x_hi = half<1>(x), y_lo = half<0>(y), y_hi = half<1>(y);
  const Quad a = Read4::read(r, x_lo, y_lo);
  const Quad b = Read4::read(r, x_hi, y_hi);
  // Planar results become four 8-wide planes; pixel results stay in order.
  store_block8<L == Layout::Planar>(block, a, b);
  return block;
}

}  // namespace U8_NS
}  // namespace u8
