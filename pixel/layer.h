// The layer rule of every image-array read that rounds its layer: rint of
// the layer coordinate (halves to even), then limited to 0 .. N - 1 in float
// arithmetic, N = sizeF lane 2. The same under every address mode; the
// layer is never scaled, never makes a border and is never blended.
#pragma once

#include "pixel/simd.h"

namespace u8 {
namespace U8_NS {

// Evaluated on all four lanes; lane 2 is the layer as an integral float in
// [0, N - 1]. NaN becomes N - 1 (min gives the bound), -0.0 becomes +0.0.
U8_INLINE F4 layer_float(const ImageRecord* r, F4 v) {
#if U8_ISA_SSE41
  F4 l = rint_f(v);
#else
  // Without a rounding instruction the host's threshold decides which values
  // are converted through int32 and which are already integral.
  F4 l = rint_f(v, read_const(r, rc::rintThreshold));
#endif
  l = min_b(l, add(load_size(r), splat(-1.0f)));
  return max_b(l, zero_f());
}

}  // namespace U8_NS
}  // namespace u8
