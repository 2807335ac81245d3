// The vector vocabulary every family is written in. One definition per build
// of each operation whose instructions differ between SSE2, SSE4.1 and AVX;
// the rest is shared. Family code above this header is written once.
//
// Semantics that every build keeps exactly, because results are bit-exact:
//  - min_b(v, B) / max_b(v, B): the bound B wins whenever v is NaN
//    (minps/maxps return their second operand on NaN).
//  - trunc_i: NaN, infinities and out-of-range values give INT32_MIN.
//  - floor / rint: exact over the whole float range, sign of zero kept,
//    halves to even; values of magnitude 2^23 or more pass through.
#pragma once

#include <emmintrin.h>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pixel/build.h"
#include "pixel/record.h"

#if U8_ISA_SSE41
#include <smmintrin.h>
#include <tmmintrin.h>
#endif
#if U8_ISA_AVX
#include <immintrin.h>
#endif

namespace u8 {
namespace U8_NS {

using F4 = __m128;
using I4 = __m128i;

#define U8_INLINE inline __attribute__((always_inline))
// The same for a lambda, after its parameter list.
#define U8_LAMBDA_INLINE __attribute__((always_inline))

// ---- constants and plain loads -------------------------------------------
// A float constant of four equal lanes is one 16-byte load in the SSE4.1
// build. GCC forms it from a scalar load and a shuffle unless the bits pass
// an empty asm statement as an integer vector (the AVX build broadcasts in
// one instruction, and clang loads the vector). The SSE2 build keeps GCC's
// form: there the constants of the emulated floor and rint are better left
// to fold into memory operands, which the asm statement would prevent.
U8_INLINE F4 bits_f(uint32_t b) {
  I4 c = _mm_set1_epi32(static_cast<int32_t>(b));
#if U8_ISA_SSE41 && !U8_ISA_AVX && !defined(__clang__)
  if (__builtin_constant_p(b)) __asm__("" : "+x"(c));
#endif
  return _mm_castsi128_ps(c);
}
U8_INLINE F4 splat(float v) {
  if (__builtin_constant_p(v)) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return bits_f(b);
  }
  return _mm_set1_ps(v);
}
U8_INLINE I4 splat_i(int32_t v) { return _mm_set1_epi32(v); }
U8_INLINE F4 zero_f() { return _mm_setzero_ps(); }
U8_INLINE I4 zero_i() { return _mm_setzero_si128(); }
// The vector types of N lanes, for the rules written once for four lanes
// and, in the AVX build, eight (pixel/simd8.h). Taken through this member
// typedef rather than as a deduced template argument, which would drop the
// vector types' attributes (and change the code of the four-lane builds).
template <int N>
struct Lanes;
template <>
struct Lanes<4> {
  using F = F4;
  using I = I4;
};
// The same constants typed by a value of the vector type.
U8_INLINE F4 splat_like(F4, float v) { return splat(v); }
U8_INLINE F4 zero_like(F4) { return zero_f(); }
U8_INLINE I4 splat_like(I4, int32_t v) { return splat_i(v); }
U8_INLINE I4 zero_like(I4) { return zero_i(); }

// Record fields and constant-block entries, always aligned 16-byte loads.
U8_INLINE I4 load_max_index(const ImageRecord* r) {
  return _mm_load_si128(reinterpret_cast<const I4*>(r->maxIndex));
}
U8_INLINE F4 load_size(const ImageRecord* r) { return _mm_load_ps(r->sizeF); }
U8_INLINE F4 read_const(const ImageRecord* r, std::ptrdiff_t off) {
  return _mm_load_ps(reinterpret_cast<const float*>(r->readConstants + off));
}
U8_INLINE I4 read_const_i(const ImageRecord* r, std::ptrdiff_t off) {
  return _mm_load_si128(reinterpret_cast<const I4*>(r->readConstants + off));
}
U8_INLINE F4 write_const(const ImageRecord* r, std::ptrdiff_t off) {
  return _mm_load_ps(reinterpret_cast<const float*>(r->writeConstants + off));
}
U8_INLINE I4 write_const_i(const ImageRecord* r, std::ptrdiff_t off) {
  return _mm_load_si128(reinterpret_cast<const I4*>(r->writeConstants + off));
}

U8_INLINE int32_t lane_i(I4 v, int k) {
  alignas(16) int32_t t[4];
  _mm_store_si128(reinterpret_cast<I4*>(t), v);
  return t[k];
}
template <int K>
U8_INLINE int32_t lane(I4 v) {
  if constexpr (K == 0) return _mm_cvtsi128_si32(v);
  else return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(K, K, K, K)));
}
template <int K>
U8_INLINE float lane(F4 v) {
  if constexpr (K == 0) return _mm_cvtss_f32(v);
  else return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(K, K, K, K)));
}
// Lane K of v in all four lanes.
// In the SSE4.1 build the integer shuffle, which writes a new register: the
// float shuffle overwrites its operand and would need a copy first. (The
// SSE2 build keeps the float shuffle, which measured no slower there.)
template <int K>
U8_INLINE F4 broadcast(F4 v) {
#if U8_ISA_AVX || !U8_ISA_SSE41
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(K, K, K, K));
#else
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(K, K, K, K)));
#endif
}

// ---- float arithmetic (one rounding each, no contraction) -----------------
U8_INLINE F4 add(F4 a, F4 b) { return _mm_add_ps(a, b); }
U8_INLINE F4 sub(F4 a, F4 b) { return _mm_sub_ps(a, b); }
U8_INLINE F4 mul(F4 a, F4 b) { return _mm_mul_ps(a, b); }
U8_INLINE F4 min_b(F4 v, F4 bound) { return _mm_min_ps(v, bound); }
U8_INLINE F4 max_b(F4 v, F4 bound) { return _mm_max_ps(v, bound); }
U8_INLINE F4 abs_f(F4 v) { return _mm_and_ps(v, bits_f(0x7FFFFFFFu)); }
// -v by its sign bit: exact, a NaN keeps its payload.
U8_INLINE F4 negate(F4 v) { return _mm_xor_ps(v, bits_f(0x80000000u)); }
U8_INLINE F4 to_float(I4 v) { return _mm_cvtepi32_ps(v); }
// Truncation toward zero; INT32_MIN for NaN, infinities and out of range.
U8_INLINE I4 trunc_i(F4 v) { return _mm_cvttps_epi32(v); }
// Conversion in the current rounding mode (nearest even by default).
U8_INLINE I4 round_i(F4 v) { return _mm_cvtps_epi32(v); }

// ---- comparisons: all-ones lanes where true ---------------------------------
U8_INLINE F4 cmp_lt(F4 a, F4 b) { return _mm_cmplt_ps(a, b); }
U8_INLINE F4 cmp_le(F4 a, F4 b) { return _mm_cmple_ps(a, b); }
U8_INLINE F4 cmp_eq(F4 a, F4 b) { return _mm_cmpeq_ps(a, b); }
U8_INLINE F4 cmp_neq(F4 a, F4 b) { return _mm_cmpneq_ps(a, b); }
// Not a >= b, not a > b: true also where either is NaN.
U8_INLINE F4 cmp_nge(F4 a, F4 b) { return _mm_cmpnge_ps(a, b); }
U8_INLINE F4 cmp_nle(F4 a, F4 b) { return _mm_cmpnle_ps(a, b); }
U8_INLINE I4 cmp_lt_i(I4 a, I4 b) { return _mm_cmplt_epi32(a, b); }
U8_INLINE I4 cmp_gt_i(I4 a, I4 b) { return _mm_cmpgt_epi32(a, b); }
U8_INLINE I4 cmp_eq_i(I4 a, I4 b) { return _mm_cmpeq_epi32(a, b); }

U8_INLINE F4 and_f(F4 a, F4 b) { return _mm_and_ps(a, b); }
U8_INLINE F4 or_f(F4 a, F4 b) { return _mm_or_ps(a, b); }
U8_INLINE F4 andnot_f(F4 a, F4 b) { return _mm_andnot_ps(a, b); }  // ~a & b
U8_INLINE I4 and_i(I4 a, I4 b) { return _mm_and_si128(a, b); }
U8_INLINE I4 or_i(I4 a, I4 b) { return _mm_or_si128(a, b); }
U8_INLINE I4 andnot_i(I4 a, I4 b) { return _mm_andnot_si128(a, b); }  // ~a & b
U8_INLINE I4 add_i(I4 a, I4 b) { return _mm_add_epi32(a, b); }
U8_INLINE I4 sub_i(I4 a, I4 b) { return _mm_sub_epi32(a, b); }
U8_INLINE I4 as_i(F4 v) { return _mm_castps_si128(v); }
U8_INLINE F4 as_f(I4 v) { return _mm_castsi128_ps(v); }
U8_INLINE int movemask(F4 m) { return _mm_movemask_ps(m); }
U8_INLINE int movemask(I4 m) { return _mm_movemask_ps(_mm_castsi128_ps(m)); }

// ---- what differs per instruction set ---------------------------------------
#if U8_ISA_SSE41

U8_INLINE F4 select(F4 mask, F4 a, F4 b) { return _mm_blendv_ps(b, a, mask); }  // mask ? a : b
U8_INLINE I4 select(I4 mask, I4 a, I4 b) {
  return _mm_castps_si128(_mm_blendv_ps(_mm_castsi128_ps(b), _mm_castsi128_ps(a), _mm_castsi128_ps(mask)));
}
U8_INLINE I4 min_i32(I4 a, I4 b) { return _mm_min_epi32(a, b); }
U8_INLINE I4 max_i32(I4 a, I4 b) { return _mm_max_epi32(a, b); }
// Four bytes at p, each zero-extended to int32 (one 4-byte load).
U8_INLINE I4 load_texel(const uint8_t* p) {
  int32_t w;
  std::memcpy(&w, p, 4);
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(w));
}
// The 16 bytes of v (four texels), byte j of texel k to lane k of channel j.
U8_INLINE I4 zext_bytes_lo(I4 v) { return _mm_cvtepu8_epi32(v); }
// Two adjacent texels at p (8 bytes), each zero-extended to int32.
U8_INLINE void load_texel_pair(const uint8_t* p, I4& t0, I4& t1) {
  t0 = load_texel(p);
  t1 = load_texel(p + 4);
}
U8_INLINE F4 floor_f(F4 v) { return _mm_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
U8_INLINE F4 rint_f(F4 v) { return _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
// rint with the host's threshold: the rounding instruction needs none.
U8_INLINE F4 rint_f(F4 v, F4 /*threshold*/) { return rint_f(v); }
// The floor the four-pixel linear reads take: here the rounding
// instruction, exact everywhere (see the SSE2 definition for its range there).
U8_INLINE F4 floor_in_int32(F4 v) { return floor_f(v); }
// floor where only |v| < 2^31 has to be exact (the row reads' fraction
// test): here the rounding instruction, exact everywhere.
U8_INLINE F4 floor_narrow(F4 v) { return floor_f(v); }

#else  // SSE2 only

U8_INLINE F4 select(F4 mask, F4 a, F4 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
U8_INLINE I4 select(I4 mask, I4 a, I4 b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
U8_INLINE I4 min_i32(I4 a, I4 b) { return select(_mm_cmplt_epi32(a, b), a, b); }
U8_INLINE I4 max_i32(I4 a, I4 b) { return select(_mm_cmpgt_epi32(a, b), a, b); }
// Four bytes at p, widened by interleaving twice with zero bytes.
U8_INLINE I4 load_texel(const uint8_t* p) {
  int32_t w;
  std::memcpy(&w, p, 4);
  const I4 z = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(w), z), z);
}
U8_INLINE I4 zext_bytes_lo(I4 v) {
  const I4 z = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(v, z), z);
}
// Two adjacent texels at p with one 8-byte load, widened together.
U8_INLINE void load_texel_pair(const uint8_t* p, I4& t0, I4& t1) {
  const I4 z = _mm_setzero_si128();
  const I4 w = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const I4*>(p)), z);
  t0 = _mm_unpacklo_epi16(w, z);
  t1 = _mm_unpackhi_epi16(w, z);
}
// floor and rint from int32 conversion. Below 2^23 in magnitude the
// conversion is exact; at 2^23 and beyond (and for NaN and infinities) every
// float is already integral, so the value passes through. The sign bit of
// the input is ORed back so that -0.0 and (-1, 0) keep the sign the
// rounding instruction gives them.
U8_INLINE F4 floor_f(F4 v) {
  const F4 sign = _mm_and_ps(v, bits_f(0x80000000u));
  const F4 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
  const F4 fl = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, v), _mm_set1_ps(1.0f)));
  const F4 small = _mm_cmplt_ps(abs_f(v), bits_f(0x4B000000u));
  return select(small, _mm_or_ps(fl, sign), v);
}
U8_INLINE F4 rint_f(F4 v, F4 threshold) {
  const F4 sign = _mm_and_ps(v, bits_f(0x80000000u));
  const F4 r = _mm_or_ps(_mm_cvtepi32_ps(_mm_cvtps_epi32(v)), sign);
  return select(_mm_cmplt_ps(abs_f(v), threshold), r, v);
}
U8_INLINE F4 rint_f(F4 v) { return rint_f(v, bits_f(0x4B000000u)); }
// The floor the four-pixel linear reads take in this build: truncate to
// int32, step down by one where that rounded up, convert back. Exact for
// -2^31 <= v < 2^31, which holds for every position their callers may pass;
// beyond it, where only the clamp reads' huge and infinite positions go, the
// outcome is this: NaN, +inf and v >= 2^31 give
// -2^31 (the conversion's INT32_MIN), -inf and v < -2^31 give 2^31 (INT32_MIN
// stepped down wraps to INT32_MAX, which converts to 2^31). That last point
// is where it parts from floor_narrow below, which steps down in float.
U8_INLINE F4 floor_in_int32(F4 v) {
  const I4 t = _mm_cvttps_epi32(v);
  // Adding the all-ones mask subtracts one where v < float(t).
  return _mm_cvtepi32_ps(_mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(t)))));
}
// floor where only |v| < 2^31 has to be exact (the row reads' fraction
// test), from one truncation: f = float(trunc(v)), minus 1.0 when v < f (the
// compare mask as int32 -1 or 0, converted and added to f). Beyond 2^31, for
// infinities and NaN, the truncation's INT32_MIN makes it -2^31.
U8_INLINE F4 floor_narrow(F4 v) {
  const F4 f = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
  return _mm_add_ps(_mm_cvtepi32_ps(_mm_castps_si128(_mm_cmplt_ps(v, f))), f);
}

#endif

// Float result of a texel: byte x inv255, one rounding.
U8_INLINE F4 texel_to_float(I4 bytes, F4 inv255) { return _mm_mul_ps(_mm_cvtepi32_ps(bytes), inv255); }

// 64-bit texel address: data + 4x + y*rowPitch (+ z*slicePitch), indices
// sign-extended, products modulo 2^64 (unsigned so the C++ is defined).
U8_INLINE const uint8_t* texel_address(const ImageRecord* r, int32_t x, int32_t y) {
  const uint64_t off = 4u * static_cast<uint64_t>(static_cast<int64_t>(x)) +
                       static_cast<uint64_t>(static_cast<int64_t>(y)) * static_cast<uint64_t>(r->rowPitch);
  return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(r->data) + off);
}
U8_INLINE const uint8_t* texel_address(const ImageRecord* r, int32_t x, int32_t y, int32_t z) {
  const uint64_t off = static_cast<uint64_t>(static_cast<int64_t>(z)) * static_cast<uint64_t>(r->slicePitch);
  return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(texel_address(r, x, y)) + off);
}

// ---- four-pixel reads: lanes, texel words, 16-float results -------------------
template <int K>
U8_INLINE I4 broadcast(I4 v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(K, K, K, K)); }
// Whether every lane of a equals lane 0 of a and every lane of b lane 0 of
// b. SSE4.1 tests the differences from lane 0 for zero in one ptest; SSE2,
// which has none, compares and takes the lane mask.
U8_INLINE bool lanes_as_lane0(I4 a, I4 b) {
#if U8_ISA_SSE41
  const I4 d = _mm_or_si128(_mm_xor_si128(a, broadcast<0>(a)), _mm_xor_si128(b, broadcast<0>(b)));
  return _mm_testz_si128(d, d);
#else
  return movemask(_mm_and_si128(_mm_cmpeq_epi32(a, broadcast<0>(a)), _mm_cmpeq_epi32(b, broadcast<0>(b)))) == 0xF;
#endif
}
template <int N>
U8_INLINE I4 srl_i(I4 v) { return _mm_srli_epi32(v, N); }
U8_INLINE I4 lanes_i(int32_t l0, int32_t l1, int32_t l2, int32_t l3) { return _mm_setr_epi32(l0, l1, l2, l3); }

// Four consecutive texels in lane order: one unaligned 16-byte load.
U8_INLINE I4 load_span(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const I4*>(p)); }
// One texel word in lane 0, the other lanes zero: one 4-byte load.
U8_INLINE I4 load_word(const uint8_t* p) {
  int32_t w;
  std::memcpy(&w, p, 4);
  return _mm_cvtsi32_si128(w);
}

// 16 bytes at p as two 8-byte loads (p and p + 8), in memory order.
U8_INLINE I4 load_span_halves(const uint8_t* p) {
  // movq, then movhpd loads the high half into place (no shuffle to join).
  const __m128d lo = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const I4*>(p)));
  return _mm_castpd_si128(_mm_loadh_pd(lo, reinterpret_cast<const double*>(p + 8)));
}
// The 16 bytes at p as the two 8-byte loads of load_span_halves, kept
// apart, both made whatever the caller goes on to use (a caller that takes
// only the last texel still makes the loads the read is defined to make,
// at their width).
struct RightTexels {
  I4 low, high;  // bytes 0-7 and 8-15 in the low halves
};
U8_INLINE RightTexels load_right_texels(const uint8_t* p) {
  I4 lo = _mm_loadl_epi64(reinterpret_cast<const I4*>(p)), hi = _mm_loadl_epi64(reinterpret_cast<const I4*>(p + 8));
  __asm__ volatile("" : "+x"(lo), "+x"(hi));
  return {lo, hi};
}
U8_INLINE I4 join_halves(const RightTexels& t) { return _mm_unpacklo_epi64(t.low, t.high); }
// The four bytes of word 1 of v, each zero-extended to int32.
U8_INLINE I4 zext_word1(I4 v) {
#if U8_ISA_SSE41
  return _mm_shuffle_epi8(v, _mm_setr_epi8(4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1));
#else
  return zext_bytes_lo(_mm_srli_si128(v, 4));
#endif
}

// Two texel pairs (8 bytes each, at p and at q) as one vector: p's left and
// right words, then q's.
U8_INLINE I4 load_pairs(const uint8_t* p, const uint8_t* q) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const I4*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const I4*>(q)));
}
// Eight texel words a (0-3) and b (4-7): the even ones 0, 2, 4, 6 and the
// odd ones 1, 3, 5, 7, one shuffle each.
U8_INLINE I4 even_words(I4 a, I4 b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
U8_INLINE I4 odd_words(I4 a, I4 b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Words A and B of a, then words C and D of b (one shuffle).
template <int A, int B, int C, int D>
U8_INLINE I4 pick_words(I4 a, I4 b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(D, C, B, A)));
}
// Words 3, 2, 1, 0 of v.
U8_INLINE I4 reverse_words(I4 v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)); }
// Words 1, 2, 3 of v moved down one lane, word 0 of `next` entering lane 3.
U8_INLINE I4 shift_in_high(I4 v, I4 next) { return or_i(_mm_srli_si128(v, 4), _mm_slli_si128(next, 12)); }
// Words 0, 1, 2 of v moved up one lane, `next` (a word in lane 0, the other
// lanes zero) entering lane 0.
U8_INLINE I4 shift_in_low(I4 v, I4 next) { return or_i(_mm_slli_si128(v, 4), next); }
// Word 3 of v in lane 0, the other lanes zero.
U8_INLINE I4 top_word(I4 v) { return _mm_srli_si128(v, 12); }

// Column and byte arithmetic on int32 that wraps modulo 2^32 (never traps,
// never undefined), as the callers' counters do.
U8_INLINE int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
U8_INLINE int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// p moved by a signed byte count, modulo 2^64.
U8_INLINE const uint8_t* byte_offset(const uint8_t* p, int64_t bytes) {
  return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(p) + static_cast<uint64_t>(bytes));
}

// Address of a texel fetched on its own by a four-pixel read: 4x from the
// sign-extended column, the row as an unsigned 32-bit number times the low
// 32 bits of the pitch. For every texel of an image whose pitch is below
// 2^32 this is texel_address; it costs one 32x32->64 multiply.
U8_INLINE const uint8_t* gather_address(const uint8_t* data, uint32_t pitch_lo, int32_t x, int32_t y) {
  const uint64_t off = 4u * static_cast<uint64_t>(static_cast<int64_t>(x)) +
                       static_cast<uint64_t>(static_cast<uint32_t>(y)) * pitch_lo;
  return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(data) + off);
}

// ---- 64-bit values of four pixels, two per vector ----------------------------
// The texel offsets of the four-pixel 3D reads are formed in 64-bit lanes,
// two pixels a vector, in the pairing of the unsigned 32 x 32 -> 64-bit
// multiply (which reads int32 lanes 0 and 2): `even` holds pixels 0 and 2,
// `odd` pixels 1 and 3.
struct Wide4 {
  I4 even, odd;
};
// Each lane sign-extended to 64 bits, times 4 (a column's byte offset).
U8_INLINE Wide4 widen_times4(I4 v) {
  const I4 t = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0));  // v0 v2 v1 v3
  const I4 sign = _mm_srai_epi32(t, 31);
  return {_mm_slli_epi64(_mm_unpacklo_epi32(t, sign), 2), _mm_slli_epi64(_mm_unpackhi_epi32(t, sign), 2)};
}
// Each lane as an unsigned 32-bit number times `factor` (an unsigned 32-bit
// number in every lane), the full 64-bit product.
U8_INLINE Wide4 widen_mul_u32(I4 v, I4 factor) {
  return {_mm_mul_epu32(v, factor), _mm_mul_epu32(_mm_srli_epi64(v, 32), factor)};
}
// Lane-wise sum modulo 2^64.
U8_INLINE Wide4 add_wide(const Wide4& a, const Wide4& b) {
  return {_mm_add_epi64(a.even, b.even), _mm_add_epi64(a.odd, b.odd)};
}
// Pixel K's 64-bit value.
template <int K>
U8_INLINE uint64_t wide_lane(const Wide4& w) {
  const I4 v = K % 2 == 0 ? w.even : w.odd;
  if constexpr (K < 2) return static_cast<uint64_t>(_mm_cvtsi128_si64(v));
#if U8_ISA_SSE41
  else return static_cast<uint64_t>(_mm_extract_epi64(v, 1));
#else
  // No 64-bit lane extract before SSE4.1: the high quadword moved down.
  else return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
#endif
}

// Four 64-bit values (Wide4) and four 32-bit lanes, read one lane at a time
// as scalars, as the gathers form their addresses. SSE4.1 extracts each lane
// from its register; SSE2, which moves only lane 0 of a register to a general
// one, stores the vector once and reads the lanes back from memory (volatile
// reads, which the compiler cannot turn back into shuffles).
#if U8_ISA_SSE41
struct WideLanes {
  Wide4 w;
  U8_INLINE explicit WideLanes(const Wide4& v) : w(v) {}
  template <int K>
  U8_INLINE uint64_t get() const { return wide_lane<K>(w); }
};
struct IntLanes {
  I4 v;
  U8_INLINE explicit IntLanes(I4 x) : v(x) {}
  template <int K>
  U8_INLINE uint32_t get() const { return static_cast<uint32_t>(_mm_extract_epi32(v, K)); }
};
#else
struct WideLanes {
  alignas(16) uint64_t m[4];  // pixels 0, 2, 1, 3
  U8_INLINE explicit WideLanes(const Wide4& v) {
    _mm_store_si128(reinterpret_cast<I4*>(m), v.even);
    _mm_store_si128(reinterpret_cast<I4*>(m + 2), v.odd);
  }
  template <int K>
  U8_INLINE uint64_t get() const { return static_cast<const volatile uint64_t*>(m)[(K % 2) * 2 + K / 2]; }
};
struct IntLanes {
  alignas(16) uint32_t m[4];
  U8_INLINE explicit IntLanes(I4 x) { _mm_store_si128(reinterpret_cast<I4*>(m), x); }
  template <int K>
  U8_INLINE uint32_t get() const { return static_cast<const volatile uint32_t*>(m)[K]; }
};
#endif

// Four texel words as one vector, lane k = word k (each a load_word result).
U8_INLINE I4 join_words(I4 w0, I4 w1, I4 w2, I4 w3) {
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(w0, w1), _mm_unpacklo_epi32(w2, w3));
}

// The same 64-bit value in both lanes.
U8_INLINE I4 splat_u64(uint64_t v) { return _mm_set1_epi64x(static_cast<int64_t>(v)); }

// Four texel words from four addresses, lane k = the 4 bytes at pk, one
// 4-byte load each; a lane whose bit in `skip` is set loads nothing and is
// zero. SSE4.1 inserts each word into its lane; SSE2 joins four vectors.
U8_INLINE I4 load_words(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, int skip = 0) {
#if U8_ISA_SSE41
  auto word = [](const uint8_t* p) {
    int32_t w;
    std::memcpy(&w, p, 4);
    return w;
  };
  I4 v = skip & 1 ? zero_i() : load_word(p0);
  if (!(skip & 2)) v = _mm_insert_epi32(v, word(p1), 1);
  if (!(skip & 4)) v = _mm_insert_epi32(v, word(p2), 2);
  if (!(skip & 8)) v = _mm_insert_epi32(v, word(p3), 3);
  return v;
#else
  auto word = [skip](const uint8_t* p, int bit) { return skip & bit ? zero_i() : load_word(p); };
  return join_words(word(p0, 1), word(p1, 2), word(p2, 4), word(p3, 8));
#endif
}

// The bytes of four texel words, zero-extended to int32: texel k's bytes
// R, G, B, A to lanes 0-3 of c[k] (by texel), or channel j of texels 0-3 to
// lanes 0-3 of c[j] (by channel: shift and mask with `mask` = 0xFF lanes).
struct I4x4 {
  I4 c[4];
};
#if U8_ISA_SSE41
// Each word moved to lane 0 and widened there.
U8_INLINE I4x4 bytes_by_texel(I4 words) {
  return {{_mm_cvtepu8_epi32(words), _mm_cvtepu8_epi32(_mm_shuffle_epi32(words, _MM_SHUFFLE(3, 2, 1, 1))),
           _mm_cvtepu8_epi32(_mm_shuffle_epi32(words, _MM_SHUFFLE(3, 2, 1, 2))),
           _mm_cvtepu8_epi32(_mm_shuffle_epi32(words, _MM_SHUFFLE(3, 2, 1, 3)))}};
}
#else
U8_INLINE I4x4 bytes_by_texel(I4 words) {
  const I4 z = _mm_setzero_si128();
  const I4 lo = _mm_unpacklo_epi8(words, z), hi = _mm_unpackhi_epi8(words, z);
  return {{_mm_unpacklo_epi16(lo, z), _mm_unpackhi_epi16(lo, z), _mm_unpacklo_epi16(hi, z),
           _mm_unpackhi_epi16(hi, z)}};
}
#endif
#if U8_ISA_SSE41
// Bytes 1 and 2 of each word by one byte shuffle each, in place of a shift
// and a mask.
U8_INLINE I4x4 bytes_by_channel(I4 words, I4 mask) {
  const I4 g = _mm_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1);
  const I4 b = _mm_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
  return {{and_i(words, mask), _mm_shuffle_epi8(words, g), _mm_shuffle_epi8(words, b), srl_i<24>(words)}};
}
#else
U8_INLINE I4x4 bytes_by_channel(I4 words, I4 mask) {
  return {{and_i(words, mask), and_i(srl_i<8>(words), mask), and_i(srl_i<16>(words), mask), srl_i<24>(words)}};
}
#endif

// A 16-float result in the registers it is returned in: four 16-byte
// vectors, or in the AVX build two 32-byte vectors [v0 | v1], [v2 | v3].
// Memory order is the same either way, so a layout only decides what v0..v3
// hold (channels or pixels).
#if U8_ISA_AVX
struct Quad {
  __m256 lo, hi;
};
// Each lane of c[0..3] converted to float and scaled, one rounding.
U8_INLINE Quad scale_to_quad(const I4x4& b, F4 scale) {
  const __m256 s = _mm256_set_m128(scale, scale);
  return {_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_setr_m128i(b.c[0], b.c[1])), s),
          _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_setr_m128i(b.c[2], b.c[3])), s)};
}
// `out` is 16-byte aligned (the entry stub's slot), not necessarily 32.
U8_INLINE void store_quad(float* out, const Quad& q) {
  _mm256_storeu_ps(out, q.lo);
  _mm256_storeu_ps(out + 8, q.hi);
}
// v0..v3 in result order.
U8_INLINE Quad quad_of(F4 v0, F4 v1, F4 v2, F4 v3) { return {_mm256_set_m128(v1, v0), _mm256_set_m128(v3, v2)}; }
U8_INLINE Quad bytes_to_quad(const I4x4& b) {
  return {_mm256_cvtepi32_ps(_mm256_setr_m128i(b.c[0], b.c[1])), _mm256_cvtepi32_ps(_mm256_setr_m128i(b.c[2], b.c[3]))};
}
// Lane-wise, the first operand first (it is the one whose NaN a result keeps).
U8_INLINE Quad add(const Quad& a, const Quad& b) { return {_mm256_add_ps(a.lo, b.lo), _mm256_add_ps(a.hi, b.hi)}; }
U8_INLINE Quad sub(const Quad& a, const Quad& b) { return {_mm256_sub_ps(a.lo, b.lo), _mm256_sub_ps(a.hi, b.hi)}; }
U8_INLINE Quad mul(const Quad& a, const Quad& b) { return {_mm256_mul_ps(a.lo, b.lo), _mm256_mul_ps(a.hi, b.hi)}; }
U8_INLINE Quad mul(const Quad& a, F4 s) {
  const __m256 s8 = _mm256_set_m128(s, s);
  return {_mm256_mul_ps(a.lo, s8), _mm256_mul_ps(a.hi, s8)};
}
// Sixteen +0.0 whose value the compiler cannot see: a loop that stores a
// known zero is turned into a call of memset (clang does so even with
// -fno-tree-loop-distribute-patterns), and the library calls nothing
// outside itself.
U8_INLINE Quad opaque_zero_quad() {
  __m256 z = _mm256_setzero_ps();
  __asm__("" : "+x"(z));
  return {z, z};
}
// Per channel plane (planar values of four pixels): lanes 1 to 3 of v
// moved down one lane, lane 0 of next entering lane 3.
U8_INLINE Quad shift_in_high(const Quad& v, const Quad& next) {
  auto one = [](__m256 a, __m256 b) {
    const __m256 t = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 3, 3));  // a3 a3 b0 b0
    return _mm256_shuffle_ps(a, t, _MM_SHUFFLE(2, 0, 2, 1));            // a1 a2 a3 b0
  };
  return {one(v.lo, next.lo), one(v.hi, next.hi)};
}
#else
struct Quad {
  F4 v[4];
};
U8_INLINE Quad scale_to_quad(const I4x4& b, F4 scale) {
  return {{texel_to_float(b.c[0], scale), texel_to_float(b.c[1], scale), texel_to_float(b.c[2], scale),
           texel_to_float(b.c[3], scale)}};
}
U8_INLINE void store_quad(float* out, const Quad& q) {
  for (int k = 0; k < 4; ++k) _mm_store_ps(out + 4 * k, q.v[k]);
}
U8_INLINE Quad quad_of(F4 v0, F4 v1, F4 v2, F4 v3) { return {{v0, v1, v2, v3}}; }
U8_INLINE Quad bytes_to_quad(const I4x4& b) {
  return {{to_float(b.c[0]), to_float(b.c[1]), to_float(b.c[2]), to_float(b.c[3])}};
}
U8_INLINE Quad add(const Quad& a, const Quad& b) {
  return {{add(a.v[0], b.v[0]), add(a.v[1], b.v[1]), add(a.v[2], b.v[2]), add(a.v[3], b.v[3])}};
}
U8_INLINE Quad sub(const Quad& a, const Quad& b) {
  return {{sub(a.v[0], b.v[0]), sub(a.v[1], b.v[1]), sub(a.v[2], b.v[2]), sub(a.v[3], b.v[3])}};
}
U8_INLINE Quad mul(const Quad& a, const Quad& b) {
  return {{mul(a.v[0], b.v[0]), mul(a.v[1], b.v[1]), mul(a.v[2], b.v[2]), mul(a.v[3], b.v[3])}};
}
U8_INLINE Quad mul(const Quad& a, F4 s) { return {{mul(a.v[0], s), mul(a.v[1], s), mul(a.v[2], s), mul(a.v[3], s)}}; }
U8_INLINE Quad opaque_zero_quad() {
  F4 z = _mm_setzero_ps();
  __asm__("" : "+x"(z));
  return {{z, z, z, z}};
}
// Per channel plane (planar values of four pixels): lanes 1 to 3 of v
// moved down one lane, lane 0 of next entering lane 3.
U8_INLINE Quad shift_in_high(const Quad& v, const Quad& next) {
  auto one = [](F4 a, F4 b) {
#if U8_ISA_SSE41
    return _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(b), _mm_castps_si128(a), 4));  // a1 a2 a3 b0
#else
    const F4 t = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 3, 3));  // a3 a3 b0 b0
    return _mm_shuffle_ps(a, t, _MM_SHUFFLE(2, 0, 2, 1));        // a1 a2 a3 b0
#endif
  };
  return {{one(v.v[0], next.v[0]), one(v.v[1], next.v[1]), one(v.v[2], next.v[2]), one(v.v[3], next.v[3])}};
}
#endif
// v in every quarter.
U8_INLINE Quad splat_quad(F4 v) { return quad_of(v, v, v, v); }

// ---- eight-pixel and row reads: around two or many four-pixel results ------
U8_INLINE void store_f(float* p, F4 v) { _mm_store_ps(p, v); }  // p 16-byte aligned
U8_INLINE F4 load_f(const float* p) { return _mm_load_ps(p); }   // p 16-byte aligned

// a + b as one instruction whose first source operand is a. When both are
// NaN, x86 returns the first source's NaN (quieted); compilers treat a C++
// + as commutative and may swap the operands, so where the payload is part
// of the result the order is pinned here.
U8_INLINE F4 add_first(F4 a, F4 b) {
#if U8_ISA_AVX
  F4 sum;
  __asm__("vaddps %2, %1, %0" : "=x"(sum) : "x"(a), "x"(b));
  return sum;
#else
  __asm__("addps %1, %0" : "+x"(a) : "x"(b));
  return a;
#endif
}

// The same on the 16 values of a four-pixel result, lane by lane.
U8_INLINE Quad add_first(const Quad& a, const Quad& b) {
#if U8_ISA_AVX
  Quad sum;
  __asm__("vaddps %2, %1, %0" : "=x"(sum.lo) : "x"(a.lo), "x"(b.lo));
  __asm__("vaddps %2, %1, %0" : "=x"(sum.hi) : "x"(a.hi), "x"(b.hi));
  return sum;
#else
  return {{add_first(a.v[0], b.v[0]), add_first(a.v[1], b.v[1]), add_first(a.v[2], b.v[2]),
           add_first(a.v[3], b.v[3])}};
#endif
}

// v as it is at this point, in a register: the compiler may not fold the
// load that gave it into two later instructions as a memory operand, so its
// bytes are loaded once (the plain sliding window loads each span once).
U8_INLINE I4 pinned(I4 v) {
  __asm__("" : "+x"(v));
  return v;
}

// Keeps the computation of v although nothing uses it: a load that callers
// rely on even when its value goes unused (the row reads' reload of
// readConstants after their last group) stays in the code.
U8_INLINE void keep(F4 v) { __asm__ volatile("" : : "x"(v)); }
// Memory as the compiler knows it ends here: a record field read after this
// point is read again (the row reads that sample two groups at once still
// read readConstants from the record for each of them).
U8_INLINE void reread_fence() { __asm__ volatile("" : : : "memory"); }
// v as it was loaded, from now on a register value: where registers run
// short the compiler would otherwise load the same texels again rather
// than keep them, and each texel vector is loaded once.
U8_INLINE I4 held(I4 v) {
  __asm__("" : "+x"(v));
  return v;
}

// Quarter J (floats 4J .. 4J + 3) of a 16-float result: a channel plane or
// a pixel, by layout.
template <int J>
U8_INLINE F4 quarter(const Quad& q) {
#if U8_ISA_AVX
  const __m256 v = J < 2 ? q.lo : q.hi;
  if constexpr (J % 2 == 0) return _mm256_castps256_ps128(v);
  else return _mm256_extractf128_ps(v, 1);
#else
  return q.v[J];
#endif
}

// The four-pixel results one texel further along a row, from the results
// `q` of four consecutive texels and `e`, the four channel values of the
// texel after them: by pixel, pixels 1 - 3 of q and then e; by channel,
// each plane's lanes 1 - 3 and then that channel of e. Every value is one
// of q or e, moved.
U8_INLINE Quad shift_in_pixel(const Quad& q, F4 e) {
#if U8_ISA_AVX
  return {_mm256_permute2f128_ps(q.lo, q.hi, 0x21), _mm256_permute2f128_ps(q.hi, _mm256_castps128_ps256(e), 0x21)};
#else
  return {{q.v[1], q.v[2], q.v[3], e}};
#endif
}
#if U8_ISA_AVX
// The mirror: the high 128 bits of `before` (the pixel before q, kept as
// the upper half of the previous group's high half), then quarters 0-2 of
// q: a window's pixel results moved one pixel up.
U8_INLINE Quad shift_in_pixel_before(__m256 before, const Quad& q) {
  return {_mm256_permute2f128_ps(before, q.lo, 0x21), _mm256_permute2f128_ps(q.lo, q.hi, 0x21)};
}
// Per 128-bit half: t = (p3, p3, c, c), then (p1, p2, p3, c), with c lane 0
// (planes 0 and 2) or lane 2 (planes 1 and 3) of the half of `ch`.
U8_INLINE __m256 shift_in_halves(__m256 p, __m256 ch, std::integral_constant<int, 0>) {
  return _mm256_shuffle_ps(p, _mm256_shuffle_ps(p, ch, _MM_SHUFFLE(0, 0, 3, 3)), _MM_SHUFFLE(2, 0, 2, 1));
}
U8_INLINE __m256 shift_in_halves(__m256 p, __m256 ch, std::integral_constant<int, 2>) {
  return _mm256_shuffle_ps(p, _mm256_shuffle_ps(p, ch, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 1));
}
U8_INLINE Quad shift_in_planar(const Quad& q, F4 e) {
  // Low half e (R in lane 0, B in lane 2), high half G in lane 0, A in lane 2.
  const __m256 ch = _mm256_insertf128_ps(_mm256_castps128_ps256(e), _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 3, 1, 1)), 1);
  return {shift_in_halves(q.lo, ch, std::integral_constant<int, 0>{}),
          shift_in_halves(q.hi, ch, std::integral_constant<int, 2>{})};
}
#elif U8_ISA_SSE41
// Channel J of e moved to lane 0 (it is there already for J = 0), then
// joined to lanes 1 - 3 of the plane.
template <int J>
U8_INLINE F4 shift_in_lane(F4 plane, F4 e) {
  const I4 c = J == 0 ? _mm_castps_si128(e) : _mm_shuffle_epi32(_mm_castps_si128(e), _MM_SHUFFLE(J, J, J, J));
  return _mm_castsi128_ps(_mm_alignr_epi8(c, _mm_castps_si128(plane), 4));
}
U8_INLINE Quad shift_in_planar(const Quad& q, F4 e) {
  return {{shift_in_lane<0>(q.v[0], e), shift_in_lane<1>(q.v[1], e), shift_in_lane<2>(q.v[2], e),
           shift_in_lane<3>(q.v[3], e)}};
}
#endif

// An 8-lane float argument of the eight-pixel reads: a ymm register in the
// AVX build; without AVX the calling sequence passes the 32 bytes in memory,
// on the stack, which a 16-byte aligned struct by value reproduces.
#if U8_ISA_AVX
using V8 = __m256;
template <int H>
U8_INLINE F4 half(V8 v) {
  if constexpr (H == 0) return _mm256_castps256_ps128(v);
  else return _mm256_extractf128_ps(v, 1);
}
#else
struct alignas(16) V8 {
  float v[8];
};
template <int H>
U8_INLINE F4 half(const V8& v) { return _mm_load_ps(v.v + 4 * H); }
#endif

// The 128-byte block of an eight-pixel read from the results a (pixels 0-3)
// and b (pixels 4-7), quarter by quarter (16 bytes each):
//   concatenated: a0 a1 a2 a3 b0 b1 b2 b3   (pixel results)
//   interleaved:  a0 b0 a1 b1 a2 b2 a3 b3   (planar results: 8-wide planes)
// Aligned stores: 16 bytes (SSE builds) or 32 bytes (AVX build), which is the
// block alignment each build's callers guarantee. Highest address first.
template <bool Interleaved>
U8_INLINE void store_block8(float* out, const Quad& a, const Quad& b) {
#if U8_ISA_AVX
  if constexpr (Interleaved) {
    _mm256_store_ps(out + 24, _mm256_permute2f128_ps(a.hi, b.hi, 0x31));
    _mm256_store_ps(out + 16, _mm256_permute2f128_ps(a.hi, b.hi, 0x20));
    _mm256_store_ps(out + 8, _mm256_permute2f128_ps(a.lo, b.lo, 0x31));
    _mm256_store_ps(out, _mm256_permute2f128_ps(a.lo, b.lo, 0x20));
  } else {
    _mm256_store_ps(out + 24, b.hi);
    _mm256_store_ps(out + 16, b.lo);
    _mm256_store_ps(out + 8, a.hi);
    _mm256_store_ps(out, a.lo);
  }
#else
  if constexpr (Interleaved) {
    for (int j = 3; j >= 0; --j) {
      _mm_store_ps(out + 8 * j + 4, b.v[j]);
      _mm_store_ps(out + 8 * j, a.v[j]);
    }
  } else {
    for (int j = 3; j >= 0; --j) _mm_store_ps(out + 16 + 4 * j, b.v[j]);
    for (int j = 3; j >= 0; --j) _mm_store_ps(out + 4 * j, a.v[j]);
  }
#endif
}

// ---- the callers' float arrays and lane values (writes) ----------------------
// Colours and write constants as the writes receive them: four floats at p,
// aligned (p 16-byte aligned; load_f above) or not; in the AVX build also eight floats, and
// a 16-byte write constant in both halves of a 256-bit vector.
U8_INLINE F4 loadu_f(const float* p) { return _mm_loadu_ps(p); }
U8_INLINE F4 lanes_f(float l0, float l1, float l2, float l3) { return _mm_setr_ps(l0, l1, l2, l3); }
#if U8_ISA_AVX
U8_INLINE __m256 load_f8(const float* p) { return _mm256_load_ps(p); }  // p 32-byte aligned
U8_INLINE __m256 loadu_f8(const float* p) { return _mm256_loadu_ps(p); }
U8_INLINE __m256 write_const8(const ImageRecord* r, std::ptrdiff_t off) {
  return _mm256_broadcast_ps(reinterpret_cast<const F4*>(r->writeConstants + off));
}
#endif

}  // namespace U8_NS
}  // namespace u8
