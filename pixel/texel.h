// Texel loads and their conversion to float results.
#pragma once

#include "pixel/simd.h"

namespace u8 {
namespace U8_NS {

enum class Result { Float, Int };

// Geometries of the single-pixel reads: the 2D-array layer travels in lane 2
// like a 3D slice, with slicePitch as the layer pitch.
enum class Geom { k2D, k3D, k2DArray };

// The float or int value of one texel: bytes zero-extended, then for float
// results byte x inv255 from the host's block (one rounding).
template <Result R>
U8_INLINE I4 convert_texel(const ImageRecord* r, I4 bytes) {
  if constexpr (R == Result::Float)
    return as_i(texel_to_float(bytes, read_const(r, rc::inv255)));
  else
    return bytes;
}

// Border colour of clamp: +0.0 or 0 in every lane, nothing loaded.
U8_INLINE I4 border_colour() { return zero_i(); }

}  // namespace U8_NS
}  // namespace u8
