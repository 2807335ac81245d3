// The unnormalized linear row reads (samplers 17 clamp and 18 clamp_edge):
// the values of one run that every path shares, worked out once per call
// from the arguments alone, before any texel is loaded.
//
// A run is pixel k = n + i at (dx * float(k) + x0, dy * float(k) + y0). An
// axis is constant-weight when its step is integral and the start's fraction
// stays below 1 - |last index| * 2^-23: then adding whole steps never moves
// a pixel's fraction, every pixel of the run takes the weight of the start,
// and its footprint column (row) is i0 + int step * k. The paths work with
// integer columns and rows on such axes instead of a floor per pixel.
//
// Written once for the SSE builds; the floors come from the vector layer:
// floor_narrow (the fraction test) and floor_in_int32 (weights and first
// indices) are the rounding instruction in the SSE4.1 build and truncation
// with a correction in the SSE2 build, which agree for every start within
// +-2^31. The fraction of an infinite start is NaN in the one build and
// +-2^31 minus a bound in the other, so the fraction test refuses infinite
// starts explicitly (their x - halfTexel is not finite).
#pragma once

#include "quad2d/read4.h"
#include "rows/row_read.h"

#if U8_ISA_AVX
#error "rows/linear_sse is the row-read design of the SSE builds; the AVX build has rows/linear_avx"
#endif

namespace u8 {
namespace U8_NS {
namespace linear_sse {

struct LinearRun {
  const ImageRecord* record;
  int32_t n;      // the first pixel index
  uint64_t groups;  // (count + 3) >> 2
  F4 start;       // the start after the start limit (clamp_edge), all four lanes
  F4 step;        // all four lanes
  int32_t last_index;  // n + count - 1, wrapping in 32 bits

  bool x_constant = false, y_constant = false;  // constant-weight axes

  // Formed once y is constant-weight.
  F4 u, f;        // s + (-0.5) and its floor, per lane
  I4 i0, i1;      // first indices; i1 = i0 on a texel-centre lane
  float wx = 0, wy = 0;
  bool x_centre = false, y_centre = false;
  int32_t int_dx = 0, int_dy = 0;
  bool dy_zero = false;
  int32_t r0 = 0;  // int dy * n + i0.y: the first pixel's top row

  // Formed once x is constant-weight too.
  int32_t c0 = 0;  // int dx * n + i0.x: the first pixel's left column
  int32_t width = 0;  // maxIndex.x + 1

  // Diagonal runs only.
  int32_t height = 0;   // maxIndex.y + 1
  int sign_case = 0;    // (int dx < 0) + 2 * (int dy < 0)

  U8_INLINE F4 x0() const { return broadcast<0>(start); }
  U8_INLINE F4 y0() const { return broadcast<1>(start); }
  U8_INLINE F4 dx() const { return broadcast<0>(step); }
  U8_INLINE F4 dy() const { return broadcast<1>(step); }
  U8_INLINE int32_t r1() const { return lane<1>(i1); }
  U8_INLINE int32_t c1() const { return static_cast<int32_t>(static_cast<uint32_t>(c0) + (x_centre ? 0u : 1u)); }
};

// ---- pixel index vectors of a group ----------------------------------------
// Integer form: float32(int32(n + 4g) + laneIndex), one rounding per lane.
U8_INLINE F4 group_k_int(const LinearRun& run, uint64_t g) {
  const int32_t first = static_cast<int32_t>(static_cast<uint32_t>(run.n) + 4u * static_cast<uint32_t>(g));
  return to_float(add_i(splat_i(first), read_const_i(run.record, rc::laneIndex)));
}
// Float form: group 0 from integers, then groupStep added once per group
// (group_k_next), so that beyond 2^24 the lanes follow those roundings.
U8_INLINE F4 group_k_first(const LinearRun& run) {
  return to_float(add_i(splat_i(run.n), read_const_i(run.record, rc::laneIndex)));
}
// readConstants is read from the record again for each group, also where
// nothing stored since the last read would make the compiler reload it.
U8_INLINE F4 group_k_next(const LinearRun& run, F4 k) {
  reread_fence();
  return add(k, read_const(run.record, rc::groupStep));
}

// x = dx * k + x0 and y = dy * k + y0: the product rounded, then the sum.
U8_INLINE F4 group_x(const LinearRun& run, F4 k) { return row_position(run.x0(), run.dx(), k); }
U8_INLINE F4 group_y(const LinearRun& run, F4 k) { return row_position(run.y0(), run.dy(), k); }

// One RGBA pixel p in every pixel of a group: spread as per_pixel spreads
// a per-pixel value in the other layout (planes: channel c in every lane of
// plane c; pixels: p four times).
template <Layout L>
U8_INLINE Quad replicated_pixel(F4 p) {
  return per_pixel<L == Layout::Pixel ? Layout::Planar : Layout::Pixel>(p);
}

}  // namespace linear_sse
}  // namespace U8_NS
}  // namespace u8
