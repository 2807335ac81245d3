// The single-pixel bilinear read of a 2D image or one layer of a 2D image
// array, as its entries (single/read_linear.cpp) and the families that call
// it for one pixel (the unnormalized linear row reads) take it.
//
// x and y are split together on one vector; then one test per axis picks the
// loads. The scaling order is part of the result: clamp reads whose
// footprint touches a border index scale every texel first (border blend),
// clamp_repeat reads whose x pair wrapped likewise (wrapped pair), all other
// reads blend a row on the byte values and scale it once (raw row blend).
#pragma once

#include "pixel/layer.h"
#include "single/linear_fetch.h"

namespace u8 {
namespace U8_NS {

template <int S, bool Layered>
U8_INLINE F4 read_bilinear(const ImageRecord* r, F4 c) {
  constexpr int kAddress = address_mode(S);
  const LinearSplit s = linear_split<kAddress, normalized(S)>(c, load_size(r), load_max_index(r));
  const Axis x = axis<0>(s), y = axis<1>(s);
  const F4 inv255 = read_const(r, rc::inv255);
  const uint8_t* p;
  if constexpr (Layered)
    p = texel_address(r, x.i0, y.i0, lane<2>(trunc_i(layer_float(r, c))));
  else
    p = texel_address(r, x.i0, y.i0);
  const uint64_t dx = axis_step(x, 4), dy = axis_step(y, r->rowPitch);

  if constexpr (kAddress == kClamp) {
    if (border_lanes(s) & 0x3) return plane<Order::Border>(p, dx, dy, x, y, inv255);
  }
  if constexpr (kAddress == kClampRepeat) {
    // The 2D wrapped pair blends y even on a single-texel y axis (the same
    // row twice); the image-array reads return the first row's value there
    // and load only its two texels.
    if (!x.single && x.i0 > x.i1) return plane<Order::Wrapped, !Layered>(p, dx, dy, x, y, inv255);
  }
  return plane<Order::RawRow>(p, dx, dy, x, y, inv255);
}

}  // namespace U8_NS
}  // namespace u8
