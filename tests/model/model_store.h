// The unorm8 store rule, step by step in float32, for the write tests.
// Written from the rule, sharing nothing with the library.
#pragma once

#include <cstdint>

#include "tests/model/scalar.h"

namespace model {

// Signed saturation, as the two narrowings do it: int32 -> int16 -> uint8.
inline uint8_t saturate_u8(int32_t n) {
  const int32_t s = n < -32768 ? -32768 : (n > 32767 ? 32767 : n);
  return static_cast<uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
}

// Conversion to int32 rounding to nearest, ties to even (the default
// rounding mode); NaN, infinities and values outside int32 give INT32_MIN.
// Below 2^23 in magnitude, adding and removing 2^23 rounds to an integer in
// one float addition (2^23 is even, so the tie goes to the even integer);
// from 2^23 on every float is an integer already. (The same result as
// round_i of scalar.h, without its trip through the floating-point
// environment, which the exhaustive sweep would spend most of its time in.)
inline int32_t round_even_i(float p) {
  if (!(p >= -2147483648.0f && p < 2147483648.0f)) return INT32_MIN;
  if (!(abs_f(p) < 8388608.0f)) return static_cast<int32_t>(p);
  const float shift = p < 0.0f ? -8388608.0f : 8388608.0f;
  const float sum = p + shift;
  return static_cast<int32_t>(sum - shift);
}

// Single form: m = min(v, 1.0) with NaN staying NaN; p = m x 255; n = p to
// int32 rounded to nearest even (NaN, infinities, out of range: INT32_MIN);
// byte = n saturated.
inline uint8_t store_single(float v) {
  const float m = (1.0f < v) ? 1.0f : v;  // NaN compares false: m = v
  const float p = m * 255.0f;
  return saturate_u8(round_even_i(p));
}

// Clamped form: c = v clamped to [0, 1] with NaN giving 0; p = c x 255;
// byte = p rounded to nearest even, already in 0..255.
inline uint8_t store_clamped(float v) {
  const float c = (v > 0.0f) ? ((v < 1.0f) ? v : 1.0f) : 0.0f;  // NaN fails v > 0
  const float p = c * 255.0f;
  return static_cast<uint8_t>(round_even_i(p));
}

// Int and uint colours: the 32 bits as a signed int32, saturated to 0..255.
inline uint8_t store_int(uint32_t bits) {
  const int32_t n = static_cast<int32_t>(bits);
  return static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

// The 4 bytes of one float colour (R, G, B, A), little-endian.
inline uint32_t pixel_bytes(const float rgba[4]) {
  return static_cast<uint32_t>(store_single(rgba[0])) | static_cast<uint32_t>(store_single(rgba[1])) << 8 |
         static_cast<uint32_t>(store_single(rgba[2])) << 16 | static_cast<uint32_t>(store_single(rgba[3])) << 24;
}

}  // namespace model
