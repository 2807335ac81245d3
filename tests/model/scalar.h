// Scalar float32 helpers for the test model, written from the arithmetic of
// the sampling and store rules, sharing nothing with the library. Compiled with
// -ffp-contract=off: every operation below is one rounding.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace model {

inline uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
inline float from_bits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// min(v, B): v only when v < B; otherwise, and for NaN v, B.
inline float min_b(float v, float bound) { return v < bound ? v : bound; }
// max(v, B): v only when v > B; otherwise, and for NaN v, B.
inline float max_b(float v, float bound) { return v > bound ? v : bound; }

// Truncation to int32; NaN, infinities and anything outside int32 give INT32_MIN.
inline int32_t trunc_i(float v) {
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT32_MIN;  // NaN fails both
  return static_cast<int32_t>(v);  // in range: truncation toward zero
}

// Conversion rounding to nearest even (the default rounding mode), with the
// same out-of-range result.
inline int32_t round_i(float v) {
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(v));
}

// floor and rint, exact for every float32; NaN, infinities and magnitudes
// of 2^23 or more come back unchanged; the sign of zero is kept.
inline float floor_f(float v) {
  if (!(std::fabs(v) < 8388608.0f)) return v;
  float t = static_cast<float>(static_cast<int32_t>(v));
  if (t > v) t = t - 1.0f;
  return std::copysign(t, v);  // t is zero or has v's sign: -0.0 stays -0.0
}
inline float rint_f(float v) {
  if (!(std::fabs(v) < 8388608.0f)) return v;
  // Halves to even, by hand: r is the nearest integer below or above.
  const float lo = floor_f(v);
  const float diff = v - lo;  // exact for |v| < 2^23
  float r;
  if (diff < 0.5f) r = lo;
  else if (diff > 0.5f) r = lo + 1.0f;
  else r = (std::fmod(lo, 2.0f) == 0.0f) ? lo : lo + 1.0f;
  return std::copysign(r, v);
}

// The SSE2 build's floor of the four-pixel linear reads: truncate to int32
// (INT32_MIN for NaN, infinities, out of range), one less where u < float(t)
// (wrapping), back to float. floor(u) for -2^31 <= u < 2^31.
inline float floor_by_trunc(float u) {
  int32_t t = trunc_i(u);
  if (u < static_cast<float>(t)) t = static_cast<int32_t>(static_cast<uint32_t>(t) - 1u);
  return static_cast<float>(t);
}

// 32-bit two's-complement sum and product: they wrap, as the integer
// arithmetic of the rules does.
inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline float abs_f(float v) { return from_bits(bits(v) & 0x7FFFFFFFu); }

// A channel byte as a float result: float32(b) x 1/255 (bits 0x3B808081).
inline float byte_to_float(uint8_t b) { return static_cast<float>(b) * from_bits(0x3B808081u); }

// lerp(a, b, w) = a + (b - a) x w, three roundings, no fused multiply-add.
inline float lerp(float a, float b, float w) {
  const float d = b - a;
  const float p = d * w;
  return a + p;
}

}  // namespace model
