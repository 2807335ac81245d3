// Four-pixel 3D nearest reads: the nearest rule of the single-pixel and 2D
// reads on the x, y and z lanes of four pixels at once, one texel offset
// and one 4-byte load per pixel, one decode.
//
// The rule (pixel/nearest.h) takes every bound from sizeF and keeps every
// index of a non-clamp mode in 0 .. S - 1 for any coordinate, those beyond
// the caller's limits included (clamp_none with u <= -1, the repeat modes
// with NaN or infinities: their u is raised to +0.0, index 0 on that axis).
// So the unconditional gather of those modes never leaves the image. The
// repeat modes take the exact floor and rint in every build; in the SSE2
// build a coordinate beyond the int32 range therefore reads what it reads in
// the others (index 0), where a floor through int32 would fall outside.
//
// clamp: one test of the border mask. With no border pixel the same four
// loads as every other mode; otherwise each pixel inside loads its own
// texel and a border pixel loads nothing and reads as zero bytes, so each
// pixel's value does not depend on the other three.
#pragma once

#include "pixel/nearest.h"
#include "quad3d/read4_3d.h"

namespace u8 {
namespace U8_NS {

template <int S>
U8_INLINE QuadIndex3 nearest_quad_index3(const ImageRecord* r, F4 x, F4 y, F4 z) {
  constexpr int A = address_mode(S);
  constexpr bool N = normalized(S);
  const F4 size = load_size(r);
  return {nearest_index<A, N>(x, broadcast<0>(size)), nearest_index<A, N>(y, broadcast<1>(size)),
          nearest_index<A, N>(z, broadcast<2>(size))};
}

template <int S, Layout L>
U8_INLINE Quad read4_3d_nearest(const ImageRecord* r, F4 x, F4 y, F4 z) {
  const QuadDecoder<L> decoder(r);
  const QuadIndex3 i = nearest_quad_index3<S>(r, x, y, z);
  const TexelOffsets o = texel_offsets(i, pitch_factors(r));
  if constexpr (address_mode(S) == kClamp) {
    const int border = border_lanes(i);
    if (border) return decoder.decode(gather_words(r->data, o, border));
  }
  return decoder.decode(gather_words(r->data, o));
}

}  // namespace U8_NS
}  // namespace u8
