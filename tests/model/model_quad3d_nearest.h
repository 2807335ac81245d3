// Scalar model of the four-pixel 3D nearest reads: per pixel the nearest
// rule on x, y and z (model_nearest.h: the same steps per axis, every bound
// from the size), the texel offset the family forms, and the decode of the
// 4 bytes there (+0.0 for a border pixel, which loads nothing).
#pragma once

#include <cstdint>
#include <functional>

#include "tests/model/model_nearest.h"
#include "tests/model/model_quad_nearest.h"  // Layout
#include "tests/model/scalar.h"

namespace model {

// Byte offset of texel (ix, iy, iz) from `data`: the column sign-extended
// times 4, the row and the slice each as an unsigned 32-bit number times the
// low 32 bits of its pitch, summed modulo 2^64.
inline uint64_t quad3d_texel_offset(int32_t ix, int32_t iy, int32_t iz, int64_t row_pitch, int64_t slice_pitch) {
  const uint64_t x = 4u * static_cast<uint64_t>(static_cast<int64_t>(ix));
  const uint64_t y = static_cast<uint64_t>(static_cast<uint32_t>(iy)) * static_cast<uint32_t>(row_pitch);
  const uint64_t z = static_cast<uint64_t>(static_cast<uint32_t>(iz)) * static_cast<uint32_t>(slice_pitch);
  return x + y + z;
}

struct Quad3dRead {
  bool defined = true;  // false when some axis of some pixel is beyond the caller's limits
  Read pixel[4];        // texel indices, or border
  uint64_t offset[4] = {0, 0, 0, 0};  // where a pixel that is not a border pixel loads
  int border_mask() const {
    int m = 0;
    for (int k = 0; k < 4; ++k) m |= pixel[k].border ? 1 << k : 0;
    return m;
  }
};

// sampler: a nearest SamplerIndex (0-2, 8-12); size: sizeF (lanes 0-2 used).
inline Quad3dRead nearest_quad3d(int sampler, const float x[4], const float y[4], const float z[4],
                                 const float size[4], int64_t row_pitch, int64_t slice_pitch) {
  Quad3dRead q;
  for (int k = 0; k < 4; ++k) {
    const float c[4] = {x[k], y[k], z[k], 0.0f};
    q.pixel[k] = nearest_read(Geometry::k3D, sampler, c, size);
    q.defined = q.defined && q.pixel[k].defined;
    q.offset[k] = quad3d_texel_offset(q.pixel[k].x, q.pixel[k].y, q.pixel[k].z, row_pitch, slice_pitch);
  }
  return q;
}

// The 16 floats of a defined read; word(offset) gives the 4 bytes at
// data + offset as a little-endian word (R in the low byte).
inline void quad3d_result(const Quad3dRead& q, Layout layout, const std::function<uint32_t(uint64_t)>& word,
                          float out[16]) {
  for (int k = 0; k < 4; ++k) {
    const uint32_t w = q.pixel[k].border ? 0u : word(q.offset[k]);
    for (int j = 0; j < 4; ++j)
      out[layout == Layout::Planar ? 4 * j + k : 4 * k + j] = byte_to_float(static_cast<uint8_t>(w >> (8 * j)));
  }
}

}  // namespace model
