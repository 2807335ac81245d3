// Scalar model of the four-pixel 2D nearest reads: per pixel the nearest
// rule on x and y (model_nearest.h), then the fetch plan of the four pixels
// together. Which fetch path a call takes decides only what is loaded; the
// values come from the rule alone. The path is modelled so that tests can
// check, with guard pages, that the read takes it.
#pragma once

#include <cstdint>
#include <functional>

#include "tests/model/model_nearest.h"
#include "tests/model/scalar.h"

namespace model {

enum class Fetch {
  BorderGather,  // clamp, some pixel out of range: 4-byte loads of the others only
  Span,          // one row, consecutive columns: one 16-byte load at pixel 0's texel
  Gather,        // four 4-byte loads
};

struct QuadRead {
  bool defined = true;  // false when some pixel is beyond the caller's limits
  Fetch fetch = Fetch::Gather;
  Read pixel[4];
};

// sampler: a nearest SamplerIndex (0-2, 8-12); size: sizeF (lanes 0, 1 used).
inline QuadRead nearest_quad(int sampler, const float x[4], const float y[4], const float size[4]) {
  QuadRead q;
  bool any_border = false;
  for (int k = 0; k < 4; ++k) {
    const float c[4] = {x[k], y[k], 0.0f, 0.0f};
    q.pixel[k] = nearest_read(Geometry::k2D, sampler, c, size);
    q.defined = q.defined && q.pixel[k].defined;
    any_border = any_border || q.pixel[k].border;
  }
  bool span = true;
  for (int k = 1; k < 4; ++k) {
    // ix[k] - k == ix[0] in wrapping 32-bit arithmetic.
    const uint32_t col = static_cast<uint32_t>(q.pixel[k].x) - static_cast<uint32_t>(k);
    span = span && q.pixel[k].y == q.pixel[0].y && col == static_cast<uint32_t>(q.pixel[0].x);
  }
  q.fetch = any_border ? Fetch::BorderGather : span ? Fetch::Span : Fetch::Gather;
  return q;
}

enum class Layout { Planar, Pixel };

// The 16 floats of a defined read. texel(x, y) gives the texel's bytes as a
// little-endian word (R in the low byte).
inline void quad_result(const QuadRead& q, Layout layout, const std::function<uint32_t(int, int)>& texel,
                        float out[16]) {
  for (int k = 0; k < 4; ++k) {
    const uint32_t w = q.pixel[k].border ? 0u : texel(q.pixel[k].x, q.pixel[k].y);
    for (int j = 0; j < 4; ++j) {
      const float v = byte_to_float(static_cast<uint8_t>(w >> (8 * j)));
      out[layout == Layout::Planar ? 4 * j + k : 4 * k + j] = v;
    }
  }
}

}  // namespace model
