// The eight-lane vocabulary of the AVX build: the same names as the
// four-lane operations of pixel/simd.h, on eight lanes, so that a rule
// written once as a template over its vector type (linear_split,
// nearest_index) runs on eight pixels at once.
//
// First-generation AVX has 256-bit float arithmetic, compares, rounding and
// conversions, but no 256-bit integer operations: an eight-lane integer
// vector is its two 128-bit halves (lanes 0-3, lanes 4-7), and every
// integer operation runs once per half. The halves are exactly the lanes of
// the two four-pixel reads an eight-pixel read stands for.
#pragma once

#include "pixel/simd.h"

#if !U8_ISA_AVX
#error "the eight-lane vocabulary is the AVX build's"
#endif

namespace u8 {
namespace U8_NS {

using F8 = __m256;
struct I8 {
  I4 lo, hi;
};

// ---- forming and splitting ----------------------------------------------------
U8_INLINE F8 join(F4 lo, F4 hi) { return _mm256_set_m128(hi, lo); }
U8_INLINE F8 join_i(I4 lo, I4 hi) { return _mm256_castsi256_ps(_mm256_setr_m128i(lo, hi)); }
// A four-lane value in both halves.
U8_INLINE F8 twice(F4 v) { return _mm256_set_m128(v, v); }
U8_INLINE I8 twice(I4 v) { return {v, v}; }
template <>
struct Lanes<8> {
  using F = F8;
  using I = I8;
};

template <int H>
U8_INLINE I4 half(const I8& v) {
  return H == 0 ? v.lo : v.hi;
}

// The record's size on one axis in all eight lanes (one broadcast load).
template <int Axis>
U8_INLINE F8 size8(const ImageRecord* r) {
  return _mm256_broadcast_ss(&r->sizeF[Axis]);
}

// Constants of the type of a prototype value (the rules are written once
// for four and eight lanes).
U8_INLINE F8 splat_like(F8, float v) { return _mm256_set1_ps(v); }
U8_INLINE F8 zero_like(F8) { return _mm256_setzero_ps(); }
U8_INLINE I8 splat_like(const I8&, int32_t v) { return twice(splat_i(v)); }
U8_INLINE I8 zero_like(const I8&) { return twice(zero_i()); }

// ---- float arithmetic (one rounding each, no contraction) -----------------------
U8_INLINE F8 add(F8 a, F8 b) { return _mm256_add_ps(a, b); }
U8_INLINE F8 sub(F8 a, F8 b) { return _mm256_sub_ps(a, b); }
U8_INLINE F8 mul(F8 a, F8 b) { return _mm256_mul_ps(a, b); }
U8_INLINE F8 min_b(F8 v, F8 bound) { return _mm256_min_ps(v, bound); }
U8_INLINE F8 max_b(F8 v, F8 bound) { return _mm256_max_ps(v, bound); }
U8_INLINE F8 abs_f(F8 v) { return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF))); }
U8_INLINE F8 floor_f(F8 v) { return _mm256_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
U8_INLINE F8 rint_f(F8 v) { return _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
U8_INLINE F8 floor_in_int32(F8 v) { return floor_f(v); }
// Truncation toward zero; INT32_MIN for NaN, infinities and out of range.
U8_INLINE I8 trunc_i(F8 v) {
  const __m256i t = _mm256_cvttps_epi32(v);
  return {_mm256_castsi256_si128(t), _mm256_extractf128_si256(t, 1)};
}
U8_INLINE F8 to_float(const I8& v) { return _mm256_cvtepi32_ps(_mm256_setr_m128i(v.lo, v.hi)); }

// (b - a) * w with the difference as the first source operand, where both
// may be NaN and the first one's payload is the result's; and a * s.
U8_INLINE F8 mul_first(F8 a, F8 b) {
  F8 p;
  __asm__("vmulps %2, %1, %0" : "=x"(p) : "x"(a), "x"(b));
  return p;
}
U8_INLINE F8 add_first(F8 a, F8 b) {
  F8 s;
  __asm__("vaddps %2, %1, %0" : "=x"(s) : "x"(a), "x"(b));
  return s;
}

// ---- comparisons and bits --------------------------------------------------------
U8_INLINE F8 cmp_lt(F8 a, F8 b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
U8_INLINE F8 cmp_le(F8 a, F8 b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
U8_INLINE F8 cmp_eq(F8 a, F8 b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
U8_INLINE F8 cmp_neq(F8 a, F8 b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
U8_INLINE F8 and_f(F8 a, F8 b) { return _mm256_and_ps(a, b); }
U8_INLINE F8 or_f(F8 a, F8 b) { return _mm256_or_ps(a, b); }
U8_INLINE F8 andnot_f(F8 a, F8 b) { return _mm256_andnot_ps(a, b); }  // ~a & b
U8_INLINE I8 as_i(F8 v) {
  return {_mm256_castsi256_si128(_mm256_castps_si256(v)), _mm256_extractf128_si256(_mm256_castps_si256(v), 1)};
}
U8_INLINE F8 xor_f(F8 a, F8 b) { return _mm256_xor_ps(a, b); }
// lanes_as_lane0 of pixel/simd.h for each half (the four-pixel read each
// half stands for): in each half every lane of a equals the half's lane 0
// of a, and the same of b. The differences from lane 0, moved bit for bit,
// are tested for zero in one 256-bit ptest.
U8_INLINE __m256i differences_from_lane0(const I8& a, const I8& b) {
  const F8 va = join_i(a.lo, a.hi), vb = join_i(b.lo, b.hi);
  return _mm256_castps_si256(or_f(xor_f(va, _mm256_permute_ps(va, 0)), xor_f(vb, _mm256_permute_ps(vb, 0))));
}
U8_INLINE bool lanes_as_lane0(const I8& a, const I8& b) {
  const __m256i d = differences_from_lane0(a, b);
  return _mm256_testz_si256(d, d);
}
// The same per half: bit 0 for lanes 0-3, bit 1 for lanes 4-7.
U8_INLINE int lanes_as_lane0_mask(const I8& a, const I8& b) {
  const __m256i d = differences_from_lane0(a, b);
  if (_mm256_testz_si256(d, d)) return 3;
  const I4 lo = _mm256_castsi256_si128(d), hi = _mm256_extractf128_si256(d, 1);
  return (_mm_testz_si128(lo, lo) ? 1 : 0) | (_mm_testz_si128(hi, hi) ? 2 : 0);
}
// mask ? a : b, per 128-bit half: H0 from a where lo is true, and so on.
template <bool Lo, bool Hi>
U8_INLINE F8 select_halves(F8 a, F8 b) {
  return _mm256_blend_ps(b, a, (Lo ? 0x0F : 0) | (Hi ? 0xF0 : 0));
}

// ---- integers, half by half --------------------------------------------------------
#define U8_I8_OP(name)                                                              \
  U8_INLINE I8 name(const I8& a, const I8& b) { return {name(a.lo, b.lo), name(a.hi, b.hi)}; }
U8_I8_OP(add_i)
U8_I8_OP(sub_i)
U8_I8_OP(and_i)
U8_I8_OP(or_i)
U8_I8_OP(andnot_i)
U8_I8_OP(cmp_lt_i)
U8_I8_OP(cmp_gt_i)
U8_I8_OP(cmp_eq_i)
U8_I8_OP(min_i32)
U8_I8_OP(max_i32)
#undef U8_I8_OP

}  // namespace U8_NS
}  // namespace u8
