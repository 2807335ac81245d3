// Four-pixel 3D trilinear reads: the linear rule on the x, y and z lanes of
// four pixels at once, the eight corners of every footprint, and the blend
// along x, then y, then z.
//
// Straight-line by design: every call loads all 32 corners (four pixels x
// eight corners, one 4-byte load each), also where the two indices of an
// axis coincide, decodes every texel before the first blend and runs all
// seven blends. A blend whose two operands are the same texel, or whose
// weight is 0, returns that texel unchanged, so a single-texel axis needs
// no path of its own. The only branches are the clamp border tests, one per
// corner and pixel: a corner with any index outside 0 .. M is a border
// texel, never loaded, zero bytes in the blend (the weights are not
// renormalised).
//
// The split is the one of the single-pixel and 2D four-pixel reads, guards
// included (pixel/linear.h): under clamp_none, the repeat modes and for
// axes longer than 2^23 it holds both indices in 0 .. M, where a call is
// beyond the caller's limits; inside them it changes nothing. Its floor is
// the four-pixel one (floor_in_int32), which the clamp members rely on for
// the outcome of infinite and huge positions in the SSE2 build: there, too,
// both indices are border indices and nothing is loaded for the pixel.
//
// Layouts: the planar members blend channel planes with the four pixels'
// weights; the pixel members blend each pixel's RGBA with its own weight in
// every lane (per_pixel). The same operations on every value, so the same
// bits, NaN choices aside. The AVX build blends two planes or two pixels per
// 256-bit operation (Quad).
#pragma once

#include "pixel/linear.h"
#include "pixel/quad.h"
#include "quad3d/read4_3d.h"

namespace u8 {
namespace U8_NS {

struct TrilinearSplit {
  LinearSplit x, y, z;
};

template <int S>
U8_INLINE TrilinearSplit trilinear_split(const ImageRecord* r, F4 x, F4 y, F4 z) {
  constexpr int A = address_mode(S);
  constexpr bool N = normalized(S);
  // The unnormalized clamp_none and clamp splits use no size: the load goes
  // unused and the compiler drops it.
  const F4 size = load_size(r);
  const I4 max_index = load_max_index(r);
  return {linear_split<A, N, SplitFloor::Int32>(x, broadcast<0>(size), broadcast<0>(max_index)),
          linear_split<A, N, SplitFloor::Int32>(y, broadcast<1>(size), broadcast<1>(max_index)),
          linear_split<A, N, SplitFloor::Int32>(z, broadcast<2>(size), broadcast<2>(max_index))};
}

// The axis parts of the texel offsets, each formed once for both indices
// of its axis; a corner's offset is the sum of one part per axis.
struct CornerOffsets {
  Wide4 column[2], row[2], slice[2];
};
U8_INLINE CornerOffsets corner_offsets(const ImageRecord* r, const TrilinearSplit& s) {
  const PitchFactors p = pitch_factors(r);
  return {{column_offsets(s.x.i0), column_offsets(s.x.i1)},
          {row_offsets(s.y.i0, p), row_offsets(s.y.i1, p)},
          {slice_offsets(s.z.i0, p), slice_offsets(s.z.i1, p)}};
}

// Corner C of the four pixels, decoded: bit 0 of C picks the x index (i0
// or i1), bit 1 the y index, bit 2 the z index. Under clamp the split has
// made every index outside 0 .. M negative, so the sign bits of the
// corner's three indices are its border lanes.
template <int C, bool Clamp, Layout L>
U8_INLINE Quad corner(const ImageRecord* r, const QuadDecoder<L>& d, const TrilinearSplit& s,
                      const CornerOffsets& o) {
  constexpr int dx = C & 1, dy = (C >> 1) & 1, dz = C >> 2;
  const int skip = Clamp ? border_lanes(dx ? s.x.i1 : s.x.i0, dy ? s.y.i1 : s.y.i0, dz ? s.z.i1 : s.z.i0) : 0;
  return d.decode(gather_words(r->data, texel_offsets(o.column[dx], o.row[dy], o.slice[dz]), skip));
}

template <int S, Layout L>
U8_INLINE Quad read4_3d_linear(const ImageRecord* r, F4 x, F4 y, F4 z) {
  constexpr bool kClampMode = address_mode(S) == kClamp;
  const TrilinearSplit s = trilinear_split<S>(r, x, y, z);
  const QuadDecoder<L> d(r);
  const CornerOffsets o = corner_offsets(r, s);
  const Quad t0 = corner<0, kClampMode>(r, d, s, o), t1 = corner<1, kClampMode>(r, d, s, o);
  const Quad t2 = corner<2, kClampMode>(r, d, s, o), t3 = corner<3, kClampMode>(r, d, s, o);
  const Quad t4 = corner<4, kClampMode>(r, d, s, o), t5 = corner<5, kClampMode>(r, d, s, o);
  const Quad t6 = corner<6, kClampMode>(r, d, s, o), t7 = corner<7, kClampMode>(r, d, s, o);
  const Quad wx = per_pixel<L>(s.x.w), wy = per_pixel<L>(s.y.w), wz = per_pixel<L>(s.z.w);
  const Quad near_slice = lerp(lerp(t0, t1, wx), lerp(t2, t3, wx), wy);
  const Quad far_slice = lerp(lerp(t4, t5, wx), lerp(t6, t7, wx), wy);
  return lerp(near_slice, far_slice, wz);
}

}  // namespace U8_NS
}  // namespace u8
