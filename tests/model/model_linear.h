// Scalar model of the linear sampling rule and of the single-pixel linear
// reads (bilinear 2D, the dedicated 1D clamp reads, trilinear 3D, image
// arrays), one axis and one channel at a time, in float32, one rounding per
// operation in the rule's order. It shares nothing with the library.
//
// The model reads texels through a fetch callable, fetch(x, y, z) -> the
// texel's four bytes, so that a test decides what a load outside the image
// means (and records which texels a read loads). It computes every index by
// the rule alone, without the library's out-of-contract guards: callers
// compare only inputs inside the contract (see loads_inside).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "pixel/record.h"
#include "tests/model/model_nearest.h"  // the address modes and the layer rule
#include "tests/model/scalar.h"

namespace model {

inline int sampler_mode(int s) { return s & 7; }
inline bool sampler_normalized(int s) { return (s >> 3) & 1; }

// One axis split: indices after the fix-up, the weight before it.
struct LinearAxis {
  int32_t i0, i1;
  float w;
  bool single;  // i0 == i1 after the fix-up
  bool border0() const { return i0 < 0; }
  bool border1() const { return i1 < 0; }
};

// float -> int32 of an integral value; NaN, infinities and out of range give INT32_MIN.
inline int32_t integral_to_i32(float f) { return trunc_i(f); }

// trunc_floor: the floor of v by truncation (floor_by_trunc), the SSE2
// build's four-pixel reads; otherwise the exact floor.
inline LinearAxis linear_axis(float c, float S, int32_t M, int mode, bool normalized, bool trunc_floor = false) {
  // 1. Transform.
  float u;
  switch (mode) {
    case kClampNone:
    case kClamp:
      u = normalized ? c * S : c;
      break;
    case kClampEdge:
      u = normalized ? max_b(min_b(c, 1.0f), 0.0f) * S : max_b(min_b(c, S), 0.0f);
      break;
    case kClampRepeat:
      u = (c - floor_f(c)) * S;
      break;
    default: {
      const float r = rint_f(0.5f * c);
      u = abs_f(c - (r + r)) * S;
    }
  }
  // 2. Shift and split.
  const float v = u - 0.5f;
  const float f = trunc_floor ? floor_by_trunc(v) : floor_f(v);
  int32_t i0 = integral_to_i32(f);
  const float w = v - f;
  int32_t i1 = (f != v) ? static_cast<int32_t>(static_cast<uint32_t>(i0) + 1u) : i0;
  // 3. Fix-up.
  switch (mode) {
    case kClamp:
      if (i0 > M) i0 = -1;
      if (i1 > M) i1 = -1;
      break;
    case kClampEdge:
    case kClampMirroredRepeat:
      if (i0 < 0) i0 = 0;
      if (i1 > M) i1 = M;
      break;
    case kClampRepeat:
      if (i0 < 0) i0 = static_cast<int32_t>(static_cast<uint32_t>(i0) + static_cast<uint32_t>(M) + 1u);
      if (i1 > M) i1 = static_cast<int32_t>(static_cast<uint32_t>(i1) - static_cast<uint32_t>(M) - 1u);
      break;
    default:
      break;
  }
  return {i0, i1, w, i0 == i1};
}

struct Rgba {
  float v[4];
};

inline Rgba rgba_zero() { return {{0.0f, 0.0f, 0.0f, 0.0f}}; }
inline Rgba lerp4(const Rgba& a, const Rgba& b, float w) {
  Rgba r;
  for (int k = 0; k < 4; ++k) r.v[k] = lerp(a.v[k], b.v[k], w);
  return r;
}
inline Rgba scale4(const Rgba& a, float inv255) {
  Rgba r;
  for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] * inv255;
  return r;
}
// A texel's bytes as floats 0.0 .. 255.0.
inline Rgba bytes4(const std::array<uint8_t, 4>& t) {
  return {{static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]), static_cast<float>(t[3])}};
}

inline float inv255() { return from_bits(0x3B808081u); }

// ---- 2D bilinear read (a 2D image, or one layer / slice given by z) --------
enum class LinearPath { kRaw, kBorder, kWrapped };

// Rows of one 2D image at depth z. `wrapped_blends_single_y`: the 2D read's
// wrapped pair blends a single-texel y axis anyway (the same row twice).
template <typename Fetch>
Rgba linear_plane(LinearPath path, const LinearAxis& x, const LinearAxis& y, int32_t z, bool wrapped_blends_single_y,
                  Fetch&& fetch) {
  const float s = inv255();
  auto texel = [&](int32_t i, int32_t j) { return bytes4(fetch(i, j, z)); };
  auto row = [&](int32_t j) -> Rgba {
    switch (path) {
      case LinearPath::kRaw: {
        const Rgba b0 = texel(x.i0, j);
        if (x.single) return scale4(b0, s);
        return scale4(lerp4(b0, texel(x.i1, j), x.w), s);
      }
      case LinearPath::kWrapped:
        return lerp4(scale4(texel(x.i0, j), s), scale4(texel(x.i1, j), s), x.w);
      case LinearPath::kBorder: {
        if (j < 0) return rgba_zero();
        const Rgba p = x.border0() ? rgba_zero() : scale4(texel(x.i0, j), s);
        if (x.single) return p;
        const Rgba q = x.border1() ? rgba_zero() : scale4(texel(x.i1, j), s);
        return lerp4(p, q, x.w);
      }
    }
    return rgba_zero();
  };
  const Rgba r0 = row(y.i0);
  if (y.single && !(path == LinearPath::kWrapped && wrapped_blends_single_y)) return r0;
  return lerp4(r0, row(y.i1), y.w);
}

// The split of axis k (0 x, 1 y, 2 z) of a read with sampler s.
inline LinearAxis axis_of(const u8::ImageRecord& r, int s, const float c[4], int k) {
  return linear_axis(c[k], r.sizeF[k], r.maxIndex[k], sampler_mode(s), sampler_normalized(s));
}

inline LinearPath plane_path(int mode, const LinearAxis& x, const LinearAxis& y) {
  if (mode == kClamp && (x.border0() || x.border1() || y.border0() || y.border1())) return LinearPath::kBorder;
  if (mode == kClampRepeat && !x.single && int64_t{x.i1} != int64_t{x.i0} + 1) return LinearPath::kWrapped;
  return LinearPath::kRaw;
}

// __read_2d_ff linear members: sampler s (16..28), coordinate c.
template <typename Fetch>
Rgba read_2d_linear(const u8::ImageRecord& r, int s, const float c[4], Fetch&& fetch) {
  const LinearAxis x = axis_of(r, s, c, 0), y = axis_of(r, s, c, 1);
  return linear_plane(plane_path(sampler_mode(s), x, y), x, y, 0, true, fetch);
}

// __read_2d_arr_ff linear members: the layer from lane 2, then the same
// paths inside the layer (no y blend on a single-texel y axis).
template <typename Fetch>
Rgba read_2d_arr_linear(const u8::ImageRecord& r, int s, const float c[4], Fetch&& fetch) {
  const int32_t layer = layer_index(c[2], r.sizeF[2]);
  const LinearAxis x = axis_of(r, s, c, 0), y = axis_of(r, s, c, 1);
  return linear_plane(plane_path(sampler_mode(s), x, y), x, y, layer, false, fetch);
}

// x-only clamp blend of one row (the dedicated 1D and 1D-array reads).
template <typename Fetch>
Rgba clamp_row_1d(const LinearAxis& x, int32_t j, int32_t z, Fetch&& fetch) {
  const float s = inv255();
  auto texel = [&](int32_t i) { return bytes4(fetch(i, j, z)); };
  if (!x.border0() && !x.border1()) {
    const Rgba b0 = texel(x.i0);
    if (x.single) return scale4(b0, s);
    return scale4(lerp4(b0, texel(x.i1), x.w), s);
  }
  if (x.single || (x.border0() && x.border1())) return rgba_zero();
  if (x.border1()) {
    const Rgba p = scale4(texel(x.i0), s);
    return lerp4(p, rgba_zero(), x.w);  // p + (0 - p) * w
  }
  const Rgba q = scale4(texel(x.i1), s);
  Rgba out;
  for (int k = 0; k < 4; ++k) out.v[k] = (q.v[k] - 0.0f) * x.w + 0.0f;
  return out;
}

// __read_1d_ff linear clamp (s = 17 or 25): row j from lane 1 by the clamp
// split of the y lanes, never border-tested.
template <typename Fetch>
Rgba read_1d_linear_clamp(const u8::ImageRecord& r, int s, const float c[4], Fetch&& fetch) {
  const bool n = sampler_normalized(s);
  const LinearAxis x = linear_axis(c[0], r.sizeF[0], r.maxIndex[0], kClamp, n);
  const int32_t j = linear_axis(c[1], r.sizeF[1], r.maxIndex[1], kClamp, n).i0;
  return clamp_row_1d(x, j, 0, fetch);
}

// __read_1d_arr_ff linear clamp: row 0 of the layer.
template <typename Fetch>
Rgba read_1d_arr_linear_clamp(const u8::ImageRecord& r, int s, const float c[4], Fetch&& fetch) {
  const bool n = sampler_normalized(s);
  const LinearAxis x = linear_axis(c[0], r.sizeF[0], r.maxIndex[0], kClamp, n);
  return clamp_row_1d(x, 0, layer_index(c[2], r.sizeF[2]), fetch);
}

// __read_3d_ff linear members.
template <typename Fetch>
Rgba read_3d_linear(const u8::ImageRecord& r, int s, const float c[4], Fetch&& fetch) {
  const int mode = sampler_mode(s);
  const LinearAxis x = axis_of(r, s, c, 0), y = axis_of(r, s, c, 1), z = axis_of(r, s, c, 2);
  LinearPath path = plane_path(mode, x, y);
  if (mode == kClamp && (z.border0() || z.border1())) path = LinearPath::kBorder;
  auto slice = [&](int32_t k) -> Rgba {
    if (path == LinearPath::kBorder && k < 0) return rgba_zero();
    return linear_plane(path, x, y, k, false, fetch);
  };
  const Rgba s0 = slice(z.i0);
  if (z.single) return s0;
  return lerp4(s0, slice(z.i1), z.w);
}

}  // namespace model
