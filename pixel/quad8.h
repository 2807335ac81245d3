// The result of an eight-pixel read in the AVX build, held as four channel
// planes of eight pixels each (lane k of plane j = channel j of pixel k,
// pixels 0-3 in the low 128-bit half, 4-7 in the high one), whatever the
// layout: every value is formed lane by lane, so the layout decides only
// how the planes are stored.
//
// The planes carry exactly the values of the two four-pixel results they
// stand for (pixels 0-3, pixels 4-7): the same decode of the same bytes,
// the same blends in the same order with the same operands first.
#pragma once

#include "pixel/quad.h"
#include "pixel/simd8.h"

namespace u8 {
namespace U8_NS {

struct Planes8 {
  F8 c[4];  // R, G, B, A
};

// {f(0), f(1), f(2), f(3)}, written out: a loop over the planes would keep
// them in memory.
template <class Fn>
U8_INLINE Planes8 each_plane(Fn&& f) {
  return {{f(0), f(1), f(2), f(3)}};
}

// Texel words of eight pixels: pixels 0-3 (w0) and 4-7 (w1).
struct Words8 {
  I4 w0, w1;
};

// decode8's masks and scales, eight lanes each. decode8 reads them from
// memory at an address the compiler takes as unknown: the kernels that
// decode 16 or 32 corners run short of registers, and a value it cannot
// rebuild from a constant it takes as a memory operand, where a known
// splat would be broadcast anew for each use.
#define U8_EIGHT_TIMES(v) {v, v, v, v, v, v, v, v}
// The G and B scales are 1/255 with the exponent lowered by 8 and 16 (the
// exponent field starts at bit 23).
enum Decode8Constant { kMaskR, kMaskG, kMaskB, kScaleR, kScaleG, kScaleB };
alignas(32) inline constexpr uint32_t kDecode8[6][8] = {
    U8_EIGHT_TIMES(0xFFu),
    U8_EIGHT_TIMES(0xFF00u),
    U8_EIGHT_TIMES(0xFF0000u),
    U8_EIGHT_TIMES(kInv255Bits),
    U8_EIGHT_TIMES(kInv255Bits - (8u << 23)),
    U8_EIGHT_TIMES(kInv255Bits - (16u << 23))};
#undef U8_EIGHT_TIMES

// The texel words of pixels 0-3 (w0) and 4-7 (w1) as converted channel
// planes, byte x 1/255 with one rounding. R, G and B are masked in place on
// the joined words: the masked value is byte x 2^(8j), exact as int32 and
// as float, and the scale 2^(-8j) / 255 has the bits of 1/255 with the
// exponent lowered by 8j, so the one rounding of the product is that of
// byte x 1/255. A keeps its shift, on the halves (its masked value would
// convert as a negative int32).
U8_INLINE Planes8 decode8(I4 w0, I4 w1) {
  const uint32_t* table = &kDecode8[0][0];
  __asm__("" : "+r"(table));
  auto constant = [&](Decode8Constant k) U8_LAMBDA_INLINE {
    return _mm256_load_ps(reinterpret_cast<const float*>(table + 8 * k));
  };
  const F8 w = join_i(w0, w1);
  auto channel = [&](Decode8Constant mask, Decode8Constant scale) U8_LAMBDA_INLINE {
    const F8 m = and_f(w, constant(mask));
    return mul(_mm256_cvtepi32_ps(_mm256_castps_si256(m)), constant(scale));
  };
  return {{channel(kMaskR, kScaleR), channel(kMaskG, kScaleG), channel(kMaskB, kScaleB),
           mul(to_float(I8{srl_i<24>(w0), srl_i<24>(w1)}), constant(kScaleR))}};
}

// a + (b - a) * w per plane, w one weight per pixel. The difference is the
// first operand of the product and a the first of the sum: where both are
// NaN the result carries the same NaN as the four-pixel blend.
U8_INLINE Planes8 lerp8(const Planes8& a, const Planes8& b, F8 w) {
  return each_plane([&](int j) U8_LAMBDA_INLINE { return add_first(a.c[j], mul_first(sub(b.c[j], a.c[j]), w)); });
}

// lerp8, kept only in the halves whose four-pixel read blends (blend0 for
// pixels 0-3, blend1 for 4-7); the other halves keep a.
U8_INLINE Planes8 lerp8_halves(const Planes8& a, const Planes8& b, F8 w, bool blend0, bool blend1) {
  const Planes8 l = lerp8(a, b, w);
  if (blend0 && blend1) return l;
  if (blend0) return each_plane([&](int j) U8_LAMBDA_INLINE { return select_halves<true, false>(l.c[j], a.c[j]); });
  return each_plane([&](int j) U8_LAMBDA_INLINE { return select_halves<false, true>(l.c[j], a.c[j]); });
}

// The planes of two planar four-pixel results a (pixels 0-3), b (4-7).
U8_INLINE Planes8 planes_of(const Quad& a, const Quad& b) {
  return {{join(quarter<0>(a), quarter<0>(b)), join(quarter<1>(a), quarter<1>(b)), join(quarter<2>(a), quarter<2>(b)),
           join(quarter<3>(a), quarter<3>(b))}};
}

// The pixel arrangement of the planes: pixel k (R, G, B, A) in the low
// half of vector k and pixel k + 4 in its high half; each 128-bit half
// transposed on its own.
U8_INLINE Planes8 pixel_pairs(const Planes8& p) {
  const F8 rg_lo = _mm256_unpacklo_ps(p.c[0], p.c[1]), ba_lo = _mm256_unpacklo_ps(p.c[2], p.c[3]);
  const F8 rg_hi = _mm256_unpackhi_ps(p.c[0], p.c[1]), ba_hi = _mm256_unpackhi_ps(p.c[2], p.c[3]);
  return {{_mm256_shuffle_ps(rg_lo, ba_lo, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(rg_lo, ba_lo, _MM_SHUFFLE(3, 2, 3, 2)),
           _mm256_shuffle_ps(rg_hi, ba_hi, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(rg_hi, ba_hi, _MM_SHUFFLE(3, 2, 3, 2))}};
}

// The 128-byte block, four aligned 32-byte stores, highest address first:
// planar, plane j at floats 8j .. 8j + 7; pixel, pixel k at floats 4k ..
// 4k + 3.
template <Layout L>
U8_INLINE void store_planes8(float* out, const Planes8& p) {
  if constexpr (L == Layout::Planar) {
    _mm256_store_ps(out + 24, p.c[3]);
    _mm256_store_ps(out + 16, p.c[2]);
    _mm256_store_ps(out + 8, p.c[1]);
    _mm256_store_ps(out, p.c[0]);
  } else {
    const Planes8 q = pixel_pairs(p);
    _mm256_store_ps(out + 24, _mm256_permute2f128_ps(q.c[2], q.c[3], 0x31));
    _mm256_store_ps(out + 16, _mm256_permute2f128_ps(q.c[0], q.c[1], 0x31));
    _mm256_store_ps(out + 8, _mm256_permute2f128_ps(q.c[2], q.c[3], 0x20));
    _mm256_store_ps(out, _mm256_permute2f128_ps(q.c[0], q.c[1], 0x20));
  }
}

}  // namespace U8_NS
}  // namespace u8
