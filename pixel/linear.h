// The linear sampling rule: per axis, a float coordinate c, the size S of
// the axis (a sizeF lane) and its largest index M (the maxIndex lane) give
// two texel indices i0, i1 and a weight w. Evaluated on all four lanes at
// once, branch-free; each read then uses the lanes of its own axes.
//
//   u   = c transformed by the address mode (and scaled by S if normalized)
//   v   = u - 0.5,  f = floor(v),  i0 = int(f),  w = v - f
//   i1  = i0 + 1 where f != v (true for NaN, false for infinities)
//   then the fix-up of the address mode, against M.
//
// After the fix-up an axis whose two indices are equal is single-texel: its
// second index is neither loaded nor blended. Under clamp a negative index
// marks a border texel (never loaded, 0.0). The weight is the one computed
// before the fix-up; it is exactly 1.0 when -2^-25 <= v < 0, and NaN for a
// NaN or infinite v.
//
// Bounds: the scale and the unnormalized clamp_edge bound come from sizeF,
// every integer fix-up (edges, border test, repeat wrap) from maxIndex.
//
// Blends are lerp(a, b, w) = a + (b - a) * w, three roundings, in that order;
// the build flags keep the compiler from fusing the multiply and the add.
#pragma once

#include "pixel/simd.h"
#include "pixel/sampler.h"
#if U8_ISA_AVX
// Declared before the rule, which finds the eight-lane operations by
// ordinary lookup (the vector types have no namespace to search).
#include "pixel/simd8.h"
#endif

namespace u8 {
namespace U8_NS {

// Indices and weights of every lane after the fix-up, for N lanes: four,
// or eight in the AVX build's eight-pixel reads.
template <int N>
struct LinearSplitOf {
  typename Lanes<N>::I i0;
  typename Lanes<N>::I i1;
  typename Lanes<N>::F w;
};
using LinearSplit = LinearSplitOf<4>;

// Limits an index to 0 .. M. The rule's own fix-ups leave an index outside
// the image in a few places that lie outside the caller's contract:
// clamp_none within half a texel of an edge (or beyond it), NaN or infinite
// coordinates under the repeat modes (the fraction is NaN, both indices
// come out near INT32_MIN), and axes longer than 2^23, where v = S - 0.5
// can round up to S. Inside the contract every index a read loads is
// already in 0 .. M, so the guard changes no result there.
U8_INLINE I4 index_inside(I4 i, I4 max_index) { return max_i32(min_i32(i, max_index), zero_i()); }
#if U8_ISA_AVX
U8_INLINE I8 index_inside(const I8& i, const I8& max_index) {
  return {index_inside(i.lo, max_index.lo), index_inside(i.hi, max_index.hi)};
}
#endif

// Which floor splits v. Exact: floor_f, exact over the whole float range
// (the single-pixel reads). Int32: floor_in_int32, the four-pixel reads'
// floor, which in the SSE2 build is exact only for |v| < 2^31; that bounds
// every position except the clamp reads' huge and infinite ones, whose
// outcome under that floor floor_in_int32 describes.
enum class SplitFloor { Exact, Int32 };

// The rule for address mode A and coordinate mode Normalized, on every lane;
// `size` and `max_index` give S and M of the axis each lane stands for.
// Written once for four lanes and, with N = 8, the AVX build's eight.
template <int A, bool Normalized, SplitFloor Floor = SplitFloor::Exact, int N = 4>
U8_INLINE LinearSplitOf<N> linear_split(typename Lanes<N>::F c, typename Lanes<N>::F size,
                                        typename Lanes<N>::I max_index) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  static_assert(A >= kClampNone && A <= kClampMirroredRepeat, "address mode");
  static_assert(Normalized || (A != kClampRepeat && A != kClampMirroredRepeat),
                "the repeat modes take normalized coordinates only");
  F u;
  if constexpr (A == kClampNone || A == kClamp) {
    u = Normalized ? mul(c, size) : c;
  } else if constexpr (A == kClampEdge) {
    // The coordinate is the first operand of the minimum: NaN becomes the
    // upper bound (1.0 or S), -inf becomes 0.0.
    u = Normalized ? mul(max_b(min_b(c, splat_like(c, 1.0f)), zero_like(c)), size)
                   : max_b(min_b(c, size), zero_like(c));
  } else if constexpr (A == kClampRepeat) {
    u = mul(sub(c, floor_f(c)), size);
  } else {
    const F h = rint_f(mul(splat_like(c, 0.5f), c));
    u = mul(abs_f(sub(c, add(h, h))), size);
  }

  const F v = sub(u, splat_like(c, 0.5f));
  const F f = Floor == SplitFloor::Exact ? floor_f(v) : floor_in_int32(v);
  const F w = sub(v, f);
  I i0 = trunc_i(f);  // f is integral: exact, or INT32_MIN beyond int32
  // Subtracting the all-ones mask adds one where f != v.
  I i1 = sub_i(i0, as_i(cmp_neq(f, v)));

  if constexpr (A == kClampNone) {
    i0 = index_inside(i0, max_index);
    i1 = index_inside(i1, max_index);
  } else if constexpr (A == kClamp) {
    // Beyond M becomes -1; every negative index is a border index. ORing the
    // all-ones mask sets the index to -1.
    i0 = or_i(i0, cmp_gt_i(i0, max_index));
    i1 = or_i(i1, cmp_gt_i(i1, max_index));
  } else if constexpr (A == kClampEdge) {
    // i0 >= -1 and i1 >= 0 always; min(i0, M) only matters on axes longer
    // than 2^23 (see index_inside).
    i0 = min_i32(max_i32(i0, zero_like(i0)), max_index);
    i1 = min_i32(i1, max_index);
  } else if constexpr (A == kClampRepeat) {
    // The only wraps of finite coordinates: i0 = -1 to M, i1 = M + 1 to 0.
    const I count = add_i(max_index, splat_like(i0, 1));
    i0 = add_i(i0, and_i(cmp_lt_i(i0, zero_like(i0)), count));
    i1 = sub_i(i1, and_i(cmp_gt_i(i1, max_index), count));
    i0 = index_inside(i0, max_index);
    i1 = index_inside(i1, max_index);
  } else {
    // max(i0, 0) and min(i1, M) are the fix-up; the other two bounds are
    // the guard for NaN and infinities.
    i0 = index_inside(i0, max_index);
    i1 = index_inside(i1, max_index);
  }
  return {i0, i1, w};
}

// Lanes (bit k for lane k) whose two indices are equal: single-texel axes.
U8_INLINE int single_texel_lanes(const LinearSplit& s) { return movemask(cmp_eq_i(s.i0, s.i1)); }
// clamp: lanes with a border index among i0, i1.
U8_INLINE int border_lanes(const LinearSplit& s) { return movemask(or_i(s.i0, s.i1)); }
// clamp_repeat: lanes whose pair wrapped (i0 = M, i1 = 0).
U8_INLINE int wrapped_lanes(const LinearSplit& s) { return movemask(cmp_gt_i(s.i0, s.i1)); }

// ---- blends and the three scaling orders --------------------------------------
// a + (b - a) * w: difference, product, sum.
U8_INLINE F4 lerp(F4 a, F4 b, F4 w) { return add(a, mul(sub(b, a), w)); }
// The same on the 16 values of a four-pixel read, w in the result
// arrangement. The sum keeps a as its first operand: where a is NaN (a
// clamp pixel at infinity or NaN, on the y blend) b - a and the weight may
// be NaNs too, and the result is a's.
U8_INLINE Quad lerp(const Quad& a, const Quad& b, const Quad& w) { return add_first(a, mul(sub(b, a), w)); }

// Raw row blend: two texels' byte values (0.0 .. 255.0) blended along x,
// then scaled once. The other orders (border blend, wrapped pair) scale
// every texel first and blend the scaled values with lerp.
U8_INLINE F4 raw_row_blend(F4 b0, F4 b1, F4 w, F4 inv255) { return mul(lerp(b0, b1, w), inv255); }

}  // namespace U8_NS
}  // namespace u8
