// The unorm8 store rule: float (or int) colour channels to texel bytes, and
// the stores of whole pixels.
//
// Two forms of the float rule give the same byte for every input:
//  - the single form (single writes, convert_pixel, single-pixel steps of the
//    row writes): min(1.0, v) x 255, converted in the current rounding mode,
//    saturated to 0..255 by two signed-saturating narrowings. minps returns
//    its second operand when either is NaN, so the bound goes first: NaN
//    stays NaN, converts to INT32_MIN and saturates to 0.
//  - the clamped form (four- and eight-pixel writes and groups of the row
//    writes): v clamped to [0, 1] with NaN giving 0, x 255, converted. The
//    converted value already lies in 0..255.
#pragma once

#include "pixel/simd.h"

namespace u8 {
namespace U8_NS {

// ---- the float rule, four channels at a time ----------------------------------

// Single form; channel bytes as int32 lanes, still to be narrowed.
U8_INLINE I4 unorm8_single(F4 v, F4 unit_clamp, F4 scale255) {
  const F4 m = _mm_min_ps(unit_clamp, v);  // bound first: NaN passes through
  return round_i(mul(m, scale255));
}

// Clamped form; each lane 0..255. The SSE4.1 and AVX builds take the upper
// bound first (NaN passes it and the lower bound turns it into 0), the SSE2
// build the lower bound first (which already turns NaN into 0).
U8_INLINE I4 unorm8_clamped(F4 v, F4 unit_clamp, F4 scale255) {
#if U8_ISA_SSE41
  const F4 c = _mm_max_ps(_mm_min_ps(unit_clamp, v), zero_f());
#else
  const F4 c = _mm_min_ps(_mm_max_ps(v, zero_f()), unit_clamp);
#endif
  return round_i(mul(c, scale255));
}

// ---- joining channel bytes into pixels ------------------------------------------

// int32 lanes R, G, B, A (any values) to the 4 texel bytes of one pixel,
// saturated as signed int32 to 0..255: to int16, then to uint8.
U8_INLINE uint32_t saturate_pixel(I4 rgba) {
  const I4 w = _mm_packs_epi32(rgba, rgba);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

// Four pixels given as one int32 x4 vector each (R, G, B, A lanes), to 16
// bytes in pixel order, by the same two saturating narrowings.
U8_INLINE I4 join_pixels(I4 p0, I4 p1, I4 p2, I4 p3) {
  return _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
}

// Four pixels given as channel planes with every lane in 0..255, to 16 bytes
// in pixel order: pixel k = R + 256 G + 65536 B + 16777216 A from lane k.
U8_INLINE I4 join_planes(I4 r, I4 g, I4 b, I4 a) {
  return or_i(or_i(r, _mm_slli_epi32(g, 8)), or_i(_mm_slli_epi32(b, 16), _mm_slli_epi32(a, 24)));
}

// ---- stores -------------------------------------------------------------------
// Writes store into the caller's image through the record's const pointer.
U8_INLINE uint8_t* writable(const uint8_t* p) { return const_cast<uint8_t*>(p); }

U8_INLINE void store_pixel(uint8_t* p, uint32_t bytes) { std::memcpy(p, &bytes, 4); }
U8_INLINE void store4_unaligned(uint8_t* p, I4 bytes) { _mm_storeu_si128(reinterpret_cast<I4*>(p), bytes); }
U8_INLINE void store4_aligned(uint8_t* p, I4 bytes) { _mm_store_si128(reinterpret_cast<I4*>(p), bytes); }

// ---- the rules as whole conversions ---------------------------------------------

// One float colour (R, G, B, A lanes) by the single form.
U8_INLINE uint32_t float_pixel(F4 colour, F4 unit_clamp, F4 scale255) {
  return saturate_pixel(unorm8_single(colour, unit_clamp, scale255));
}
U8_INLINE uint32_t float_pixel(const ImageRecord* r, F4 colour) {
  return float_pixel(colour, write_const(r, wc::unitClamp), write_const(r, wc::scale255));
}

// Four pixels by the clamped form: planes R, G, B, A (lane k = pixel k).
U8_INLINE I4 planes_to_pixels(F4 r, F4 g, F4 b, F4 a, F4 unit_clamp, F4 scale255) {
  return join_planes(unorm8_clamped(r, unit_clamp, scale255), unorm8_clamped(g, unit_clamp, scale255),
                     unorm8_clamped(b, unit_clamp, scale255), unorm8_clamped(a, unit_clamp, scale255));
}
// Four pixels by the clamped form: one RGBA vector per pixel.
U8_INLINE I4 rgba_to_pixels(F4 p0, F4 p1, F4 p2, F4 p3, F4 unit_clamp, F4 scale255) {
  return join_pixels(unorm8_clamped(p0, unit_clamp, scale255), unorm8_clamped(p1, unit_clamp, scale255),
                     unorm8_clamped(p2, unit_clamp, scale255), unorm8_clamped(p3, unit_clamp, scale255));
}

// ---- eight lanes at a time (AVX) ----------------------------------------------------
#if U8_ISA_AVX
using F8 = __m256;

// Clamped form on eight lanes, either bound first (as unorm8_clamped).
template <bool kUpperFirst>
U8_INLINE __m256i unorm8_clamped8(F8 v, F8 unit_clamp, F8 scale255) {
  const F8 z = _mm256_setzero_ps();
  const F8 c = kUpperFirst ? _mm256_max_ps(_mm256_min_ps(unit_clamp, v), z)
                           : _mm256_min_ps(_mm256_max_ps(v, z), unit_clamp);
  return _mm256_cvtps_epi32(_mm256_mul_ps(c, scale255));
}
// With the constants 1.0 and 255.0 of its own (the row writes' groups).
template <bool kUpperFirst = false>
U8_INLINE __m256i unorm8_clamped8(F8 v) {
  return unorm8_clamped8<kUpperFirst>(v, _mm256_set1_ps(1.0f), _mm256_set1_ps(255.0f));
}

// Eight pixels as two 16-byte halves, pixels 0-3 and 4-7. AVX has no
// 256-bit integer shifts or packs, so bytes are joined one half at a time.
struct Pixels8 {
  I4 lo, hi;
};
U8_INLINE I4 lo_half(__m256i v) { return _mm256_castsi256_si128(v); }
U8_INLINE I4 hi_half(__m256i v) { return _mm256_extractf128_si256(v, 1); }
// Eight-lane channel planes (each lane 0..255) to pixels 0-3 and 4-7.
U8_INLINE Pixels8 join_two_plane_groups(__m256i r, __m256i g, __m256i b, __m256i a) {
  return {join_planes(lo_half(r), lo_half(g), lo_half(b), lo_half(a)),
          join_planes(hi_half(r), hi_half(g), hi_half(b), hi_half(a))};
}
// The eight-pixel groups of the eight-wide row write: lower bound first,
// constants of their own.
U8_INLINE Pixels8 planes8_to_pixels(F8 r, F8 g, F8 b, F8 a) {
  return join_two_plane_groups(unorm8_clamped8(r), unorm8_clamped8(g), unorm8_clamped8(b), unorm8_clamped8(a));
}
U8_INLINE void store8_aligned(uint8_t* p, Pixels8 px) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(p), _mm256_set_m128i(px.hi, px.lo));
}
#endif

}  // namespace U8_NS
}  // namespace u8
