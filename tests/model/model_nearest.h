// Scalar model of the nearest sampling rule and of the layer rule of the
// image-array reads, one axis and one operation at a time in float32, mode
// by mode. Also the whole single-pixel nearest read: which
// texel (or the border) a read of a 2D image, 3D image or 2D image array
// returns for a coordinate vector.
#pragma once

#include <cstdint>

#include "tests/model/scalar.h"

namespace model {

enum Address : int { kClampNone = 0, kClamp = 1, kClampEdge = 2, kClampRepeat = 3, kClampMirroredRepeat = 4 };

// The outcome on one axis. `defined` is false beyond the caller's limits
// (clamp_none with u <= -1; a NaN or infinite coordinate under the repeat
// modes): there the rule gives no texel and only "stays inside the image"
// can be asked of a read.
struct Axis {
  bool defined = true;
  bool out_of_range = false;  // clamp only
  int32_t index = 0;
};

inline bool is_finite(float v) { return v - v == 0.0f; }

inline Axis nearest_axis(float c, float S, int address, bool normalized) {
  Axis a;
  const float S_minus_1 = S + -1.0f;
  switch (address) {
    case kClampNone: {
      const float u = min_b(normalized ? c * S : c, S_minus_1);
      a.defined = u > -1.0f;
      a.index = trunc_i(u);
      break;
    }
    case kClampEdge: {
      const float u = normalized ? max_b(min_b(c, 1.0f), 0.0f) * S : max_b(min_b(c, S), 0.0f);
      a.index = S <= u ? trunc_i(u) - 1 : trunc_i(u);
      break;
    }
    case kClamp: {
      const float u = normalized ? c * S : c;
      a.out_of_range = u < 0.0f || S <= u || trunc_i(u) < 0;
      a.index = a.out_of_range ? -1 : trunc_i(u);
      break;
    }
    case kClampRepeat: {
      const float f = c - floor_f(c);
      const float u = f * S;
      a.defined = is_finite(c);
      a.index = u == S ? 0 : trunc_i(u);
      break;
    }
    case kClampMirroredRepeat: {
      const float h = rint_f(0.5f * c);
      const float t = h + h;
      const float u = abs_f(c - t) * S;
      a.defined = is_finite(c);
      a.index = u == S ? trunc_i(u) - 1 : trunc_i(u);
      break;
    }
  }
  return a;
}

// The layer of an image-array read: rint first (halves to even), then
// limited to 0 .. N - 1 in float arithmetic; never scaled.
inline int32_t layer_index(float z, float N) {
  float r = rint_f(z);
  r = min_b(r, N + -1.0f);
  r = max_b(r, 0.0f);
  return trunc_i(r);
}

enum class Geometry { k2D, k3D, k2DArray };

// What one single-pixel nearest read returns: the texel (x, y, z) or the
// border colour; `defined` false when some used axis is beyond its limit.
struct Read {
  bool defined = true;
  bool border = false;
  int32_t x = 0, y = 0, z = 0;
};

inline Read nearest_read(Geometry g, int sampler, const float c[4], const float size[4]) {
  const int address = sampler & 7;
  const bool normalized = (sampler >> 3) & 1;
  const int axes = g == Geometry::k3D ? 3 : 2;
  Read r;
  int32_t idx[3] = {0, 0, 0};
  for (int k = 0; k < axes; ++k) {
    const Axis a = nearest_axis(c[k], size[k], address, normalized);
    r.defined = r.defined && a.defined;
    r.border = r.border || a.out_of_range;
    idx[k] = a.index;
  }
  if (g == Geometry::k2DArray) idx[2] = layer_index(c[2], size[2]);
  r.x = idx[0];
  r.y = idx[1];
  r.z = idx[2];
  return r;
}

}  // namespace model
