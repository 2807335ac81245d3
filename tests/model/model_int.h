// Scalar model of the integer-coordinate reads (2D, 3D and 2D-array images;
// clamp_none, clamp, clamp_edge; float, int and uint results), step by step
// from the rules, one lane at a time. The 2D-array clamp and clamp_edge reads
// take their coordinate through float32 and the layer rule, and the model
// does the same, including the float bound sizeF[2] + (-1.0) and the
// conversion back to int32 that turns 2^31 into INT32_MIN.
//
// clamp_none is modelled by the rule alone (indices unchecked); callers
// keep its coordinates inside the image, see int_coord_in_contract.
#pragma once

#include <cstdint>

#include "pixel/record.h"
#include "scalar.h"

namespace model {

enum class IntGeom { k2D, k3D, k2DArray };
// Values equal to the SamplerIndex of each mode.
enum class IntMode { kClampNone = 0, kClamp = 1, kClampEdge = 2 };
enum class IntResult { kFloat, kInt };  // int and uint results share the int rule

// The texel a read loads, or the border colour (nothing loaded).
struct TexelIndex {
  bool border;
  int32_t x, y, z;  // z: slice of a 3D image or layer of an array; 0 for 2D
};

// max(min(c, maxIndex), 0), signed.
inline int32_t clamp_index(int32_t c, int32_t max_index) {
  const int32_t m = c < max_index ? c : max_index;
  return m > 0 ? m : 0;
}
inline bool outside(int32_t c, int32_t max_index) { return c < 0 || c > max_index; }

// float32 of an int32, rounded to nearest even (the default mode; exact up
// to 2^24 in magnitude, 2^31 - 64 and above become 2^31).
inline float int_to_float(int32_t c) { return static_cast<float>(c); }

// The layer of a 2D-array clamp / clamp_edge read, from the float coordinate.
inline int32_t array_layer_through_float(const u8::ImageRecord& r, float z) {
  float l = rint_f(z);
  l = min_b(l, r.sizeF[2] + (-1.0f));
  l = max_b(l, 0.0f);
  return clamp_index(round_i(l), r.maxIndex[2]);
}

inline TexelIndex int_coord_index(IntGeom g, IntMode m, const u8::ImageRecord& r, const int32_t c[4]) {
  const int32_t* mx = r.maxIndex;
  if (g != IntGeom::k2DArray) {
    const bool is3d = g == IntGeom::k3D;
    TexelIndex t{false, c[0], c[1], is3d ? c[2] : 0};
    if (m == IntMode::kClamp) {
      t.border = outside(c[0], mx[0]) || outside(c[1], mx[1]) || (is3d && outside(c[2], mx[2]));
      if (t.border) t.x = t.y = t.z = 0;
    } else if (m == IntMode::kClampEdge) {
      t.x = clamp_index(c[0], mx[0]);
      t.y = clamp_index(c[1], mx[1]);
      if (is3d) t.z = clamp_index(c[2], mx[2]);
    }
    return t;
  }
  if (m == IntMode::kClampNone) return TexelIndex{false, c[0], c[1], clamp_index(c[2], mx[2])};

  const float vx = int_to_float(c[0]), vy = int_to_float(c[1]), vz = int_to_float(c[2]);
  const int32_t x = round_i(vx), y = round_i(vy);
  const int32_t layer = array_layer_through_float(r, vz);
  if (m == IntMode::kClamp) {
    if (outside(x, mx[0]) || outside(y, mx[1])) return TexelIndex{true, 0, 0, 0};
    return TexelIndex{false, x, y, layer};
  }
  return TexelIndex{false, clamp_index(x, mx[0]), clamp_index(y, mx[1]), layer};
}

// clamp_none results are defined only for indices inside the image on x, y
// (and z of a 3D image); the array layer is clamped in every mode.
inline bool int_coord_in_contract(IntGeom g, IntMode m, const u8::ImageRecord& r, const int32_t c[4]) {
  if (m != IntMode::kClampNone) return true;
  const int32_t* mx = r.maxIndex;
  if (outside(c[0], mx[0]) || outside(c[1], mx[1])) return false;
  return g != IntGeom::k3D || !outside(c[2], mx[2]);
}

// Byte offset of a texel from data: 4x + y rowPitch + z slicePitch, indices
// sign-extended, 64-bit wrap-around.
inline uint64_t texel_offset(const u8::ImageRecord& r, const TexelIndex& t) {
  return 4u * static_cast<uint64_t>(static_cast<int64_t>(t.x)) +
         static_cast<uint64_t>(static_cast<int64_t>(t.y)) * static_cast<uint64_t>(r.rowPitch) +
         static_cast<uint64_t>(static_cast<int64_t>(t.z)) * static_cast<uint64_t>(r.slicePitch);
}

// The four result lanes (raw bits) for a texel whose bytes R, G, B, A are
// the little-endian bytes of rgba_le: float results scale byte k by lane k
// of the host's inv255 vector; the border colour is +0.0 / 0.
inline void int_coord_result(IntResult res, bool border, uint32_t rgba_le, const float inv255[4], uint32_t out[4]) {
  for (int k = 0; k < 4; ++k) {
    const uint8_t b = border ? 0 : static_cast<uint8_t>(rgba_le >> (8 * k));
    if (res == IntResult::kInt) out[k] = b;
    else out[k] = border ? bits(0.0f) : bits(static_cast<float>(b) * inv255[k]);
  }
}

}  // namespace model
