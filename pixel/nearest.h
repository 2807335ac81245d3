// The nearest sampling rule: per axis, a float coordinate c and the size S
// of that axis (a sizeF lane) give a signed 32-bit texel index. Evaluated on
// all four lanes at once, branch-free; each read then uses the lanes of its
// own axes. Every bound is formed from S in float arithmetic; maxIndex is
// never consulted, so the rule agrees with every other user of sizeF.
//
// Under clamp the out-of-range verdict travels in the sign bit of the
// index: one movemask of the used lanes decides the whole read (one branch).
// Under every other mode the index is in 0 .. S - 1 for every coordinate the
// caller may pass, and never negative for any other, so a read never leaves
// the image whatever it is given.
//
// Operand order matters: min_b/max_b return the bound when the value is NaN,
// which is how NaN gets index S - 1 (the far edge) under clamp_none and
// clamp_edge.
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

// Out-of-contract guard of clamp_none (u <= -1, -inf) and of the repeat
// modes (NaN or infinite c, where the scaled coordinate is NaN and would
// truncate to INT32_MIN): raise u to +0.0 before truncation. Inside the
// contract u is either above -1 (clamp_none), where -1 < u <= 0 truncates to
// 0 anyway, or in [+0.0, S] (repeat modes), so no in-contract index changes.
// One maxps in every build, cheaper than an integer max in SSE2.
U8_INLINE F4 keep_inside(F4 u) { return max_b(u, zero_f()); }
#if U8_ISA_AVX
U8_INLINE F8 keep_inside(F8 u) { return max_b(u, zero_like(u)); }
#endif

// Index of every lane by address mode A (kClampNone .. kClampMirroredRepeat)
// and coordinate mode (Normalized). Under kClamp a lane out of range comes
// back negative (sign bit set); in range it is trunc(u) in 0 .. S - 1.
// Written once for four lanes and, with N = 8, the AVX build's eight.
template <int A, bool Normalized, int N = 4>
U8_INLINE typename Lanes<N>::I nearest_index(typename Lanes<N>::F c, typename Lanes<N>::F size) {
  using F = typename Lanes<N>::F;
  static_assert(A >= kClampNone && A <= kClampMirroredRepeat, "address mode");
  static_assert(Normalized || (A != kClampRepeat && A != kClampMirroredRepeat),
                "the repeat modes take normalized coordinates only");
  if constexpr (A == kClampNone) {
    // Upper bound only; NaN and +inf take the bound S - 1.
    const F scaled = Normalized ? mul(c, size) : c;
    const F u = min_b(scaled, add(size, splat_like(c, -1.0f)));
    return trunc_i(keep_inside(u));
  } else if constexpr (A == kClampEdge) {
    // Upper bound first, so NaN becomes the far edge; then 0.0, which also
    // turns -0.0 and -inf into +0.0. Only u == S can reach S <= u: step back
    // by adding the all-ones mask.
    const F u = Normalized ? mul(max_b(min_b(c, splat_like(c, 1.0f)), zero_like(c)), size)
                           : max_b(min_b(c, size), zero_like(c));
    return add_i(trunc_i(u), as_i(cmp_le(size, u)));
  } else if constexpr (A == kClamp) {
    // Strict at the near edge (-0.0 is in, the smallest negative is out),
    // inclusive at the far edge. NaN fails both compares and is caught by its
    // INT32_MIN truncation; the two masks are merged into the sign bits.
    const F u = Normalized ? mul(c, size) : c;
    const F out = or_f(cmp_lt(u, zero_like(c)), cmp_le(size, u));
    return or_i(trunc_i(u), as_i(out));
  } else if constexpr (A == kClampRepeat) {
    // f in [0, 1]; it rounds to exactly 1.0 for tiny negative c, so u == S
    // wraps to index 0 by clearing the lane.
    const F f = sub(c, floor_f(c));
    const F u = keep_inside(mul(f, size));
    return andnot_i(as_i(cmp_eq(u, size)), trunc_i(u));
  } else {
    // t is the even integer nearest c (twice the rounded half); an odd
    // integer c gives |c - t| = 1.0 whichever way the tie went, and u == S
    // steps back to S - 1.
    const F h = rint_f(mul(splat_like(c, 0.5f), c));
    const F t = add(h, h);
    const F u = keep_inside(mul(abs_f(sub(c, t)), size));
    return add_i(trunc_i(u), as_i(cmp_eq(u, size)));
  }
}

// Lanes whose clamp verdict is "out of range", as bits (lane k -> bit k).
U8_INLINE int out_of_range_lanes(I4 index) { return movemask(index); }

}  // namespace U8_NS
}  // namespace u8
