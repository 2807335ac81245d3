// Scalar model of the four-pixel 3D trilinear reads (__read4_3d_ff, linear
// samplers), one pixel, one axis and one channel at a time, in float32, in
// this order:
//
//   per axis the linear rule (model_linear.h's axis split, with the floor
//   of the build), no guard of the library's own;
//   the eight corners of every footprint, each one 4-byte texel, or under
//   clamp a border texel (zero bytes, not loaded) where any of its three
//   indices lies outside 0 .. M;
//   every texel decoded first (byte x 1/255), then x blended over the four
//   (y, z) corner pairs, then y for both z, then z.
//
// Unlike the 2D four-pixel reads there is no fetch plan: all 32 corners are
// loaded (border texels aside) and every blend is computed, also on an axis
// whose two indices coincide. Unlike the single-pixel trilinear reads no
// row is blended on the raw bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>

#include "pixel/record.h"
#include "tests/model/model_linear.h"
#include "tests/model/model_quad_linear.h"  // QuadFloor, the NaN-aware lerp
#include "tests/model/model_quad_nearest.h"  // Layout
#include "tests/model/scalar.h"

namespace model {

struct Trilinear4 {
  // false when some pixel is beyond the caller's limits: no result is
  // promised, only that nothing outside the image is loaded.
  bool defined = true;
  LinearAxis axis[4][3];  // pixel k, axis 0 x, 1 y, 2 z
  // Pixels with a NaN weight on two or more axes: all four channels are NaN,
  // but which NaN is left open.
  bool nan_choice[4] = {false, false, false, false};
};

// The caller's limits of one coordinate (Trilinear4::defined).
inline bool trilinear_defined(int mode, float c, const LinearAxis& a, int32_t M, QuadFloor floor) {
  switch (mode) {
    case kClampNone:  // the whole footprint inside: 0 <= u' <= M
      return a.i0 >= 0 && a.i0 <= M && a.i1 >= 0 && a.i1 <= M;
    case kClampRepeat:  // SSE2: the int32 floor of c is the floor
      return std::isfinite(c) && (floor == QuadFloor::Exact || (c >= -2147483648.0f && c < 2147483648.0f));
    case kClampMirroredRepeat:  // SSE2: the int32 rint of c x 0.5 is the rounding
      return std::isfinite(c) && (floor == QuadFloor::Exact || (c >= -4294967296.0f && c < 4294967296.0f));
    default:  // clamp, clamp_edge: every value
      return true;
  }
}

// sampler: a linear SamplerIndex (16-18, 24-28).
inline Trilinear4 trilinear_quad(const u8::ImageRecord& r, int sampler, const float x[4], const float y[4],
                                 const float z[4], QuadFloor floor) {
  const int mode = sampler_mode(sampler);
  const bool norm = sampler_normalized(sampler);
  Trilinear4 q;
  for (int k = 0; k < 4; ++k) {
    const float c[3] = {x[k], y[k], z[k]};
    int nan_weights = 0;
    for (int a = 0; a < 3; ++a) {
      q.axis[k][a] = linear_axis(c[a], r.sizeF[a], r.maxIndex[a], mode, norm, floor == QuadFloor::Trunc);
      q.defined = q.defined && trilinear_defined(mode, c[a], q.axis[k][a], r.maxIndex[a], floor);
      nan_weights += std::isnan(q.axis[k][a].w) || std::isinf(q.axis[k][a].w);
    }
    q.nan_choice[k] = nan_weights >= 2;
  }
  return q;
}

// Whether corner (dx, dy, dz) of pixel k is a border texel (clamp only: the
// model's clamp split marks every index outside 0 .. M negative).
inline bool trilinear_border(const Trilinear4& q, int k, int dx, int dy, int dz) {
  const LinearAxis* a = q.axis[k];
  return (dx ? a[0].i1 : a[0].i0) < 0 || (dy ? a[1].i1 : a[1].i0) < 0 || (dz ? a[2].i1 : a[2].i0) < 0;
}

// How many texels the call loads: 32 less its border texels.
inline int trilinear_loads(const Trilinear4& q) {
  int n = 0;
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 8; ++c) n += !trilinear_border(q, k, c & 1, (c >> 1) & 1, c >> 2);
  return n;
}

// The 16 floats of a defined call. texel(x, y, z) gives a texel's bytes as a
// little-endian word (R in the low byte); it is asked only for the texels
// the call loads.
inline void trilinear_result(const Trilinear4& q, Layout layout,
                             const std::function<uint32_t(int, int, int)>& texel, float out[16]) {
  for (int k = 0; k < 4; ++k) {
    const LinearAxis* a = q.axis[k];
    uint32_t word[2][2][2];
    for (int dz = 0; dz < 2; ++dz)
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          word[dz][dy][dx] = trilinear_border(q, k, dx, dy, dz)
                                 ? 0u
                                 : texel(dx ? a[0].i1 : a[0].i0, dy ? a[1].i1 : a[1].i0, dz ? a[2].i1 : a[2].i0);
    for (int c = 0; c < 4; ++c) {
      auto t = [&](int dx, int dy, int dz) { return byte_to_float(static_cast<uint8_t>(word[dz][dy][dx] >> (8 * c))); };
      float yz[2];
      for (int dz = 0; dz < 2; ++dz) {
        const float x0 = nan_lerp(t(0, 0, dz), t(1, 0, dz), a[0].w);
        const float x1 = nan_lerp(t(0, 1, dz), t(1, 1, dz), a[0].w);
        yz[dz] = nan_lerp(x0, x1, a[1].w);
      }
      out[layout == Layout::Planar ? 4 * c + k : 4 * k + c] = nan_lerp(yz[0], yz[1], a[2].w);
    }
  }
}

}  // namespace model
