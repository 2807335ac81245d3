// Fetch and blend of one pixel's linear footprint: the shared part of the
// single-pixel bilinear, trilinear, 1D and image-array reads.
//
// The footprint is walked from the address of its first texel (i0, j0[, k0])
// by per-axis byte steps to the second index of each axis. Only what the
// chosen scaling order needs is loaded: the second index of a single-texel
// axis never, a border texel or a border row/slice never.
#pragma once

#include "pixel/linear.h"

namespace u8 {
namespace U8_NS {

// One axis of a single pixel, taken from lane K of a split.
struct Axis {
  int32_t i0, i1;
  bool single;  // indices equal after the fix-up
  F4 w;         // the weight in all four channel lanes
};

template <int K>
U8_INLINE Axis axis(const LinearSplit& s) {
  const int32_t i0 = lane<K>(s.i0), i1 = lane<K>(s.i1);
  return {i0, i1, i0 == i1, broadcast<K>(s.w)};
}

// Bytes from the index i0 to i1 of an axis whose texels lie `pitch` apart
// (modulo 2^64, like every texel address). Only used to reach texels that
// are loaded, whose indices are i0 + 1 or, for a wrapped pair, 0 after M.
U8_INLINE uint64_t axis_step(const Axis& a, int64_t pitch) {
  return (static_cast<uint64_t>(static_cast<int64_t>(a.i1)) - static_cast<uint64_t>(static_cast<int64_t>(a.i0))) *
         static_cast<uint64_t>(pitch);
}
U8_INLINE const uint8_t* step_by(const uint8_t* p, uint64_t bytes) {
  return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(p) + bytes);
}

// A texel's four bytes as floats 0.0 .. 255.0.
U8_INLINE F4 texel_bytes(const uint8_t* p) { return to_float(load_texel(p)); }

enum class Order { RawRow, Border, Wrapped };

// One row (the texels at i0 and i1 of x, first one at p) in scaling order O.
template <Order O>
U8_INLINE F4 row(const uint8_t* p, [[maybe_unused]] uint64_t dx, const Axis& x, F4 inv255) {
  if constexpr (O == Order::RawRow) {
    // On this order a row with two texels is always the adjacent pair
    // i0, i0 + 1 (a wrapped pair takes the wrapped order), read together.
    if (x.single) return mul(texel_bytes(p), inv255);
    I4 t0, t1;
    load_texel_pair(p, t0, t1);
    return raw_row_blend(to_float(t0), to_float(t1), x.w, inv255);
  } else if constexpr (O == Order::Wrapped) {
    // Only taken with two texels on x.
    return lerp(mul(texel_bytes(p), inv255), mul(texel_bytes(step_by(p, dx)), inv255), x.w);
  } else {
    const F4 t0 = x.i0 < 0 ? zero_f() : mul(texel_bytes(p), inv255);
    if (x.single) return t0;
    const F4 t1 = x.i1 < 0 ? zero_f() : mul(texel_bytes(step_by(p, dx)), inv255);
    return lerp(t0, t1, x.w);
  }
}

// Rows j0 and j1 of one 2D image (a 3D slice or an array layer) blended
// along y. BlendSingleY: the 2D wrapped pair computes the y blend even on a
// single-texel y axis (the same row twice, weight 0 or the size-1 weight).
template <Order O, bool BlendSingleY = false>
U8_INLINE F4 plane(const uint8_t* p, uint64_t dx, uint64_t dy, const Axis& x, const Axis& y, F4 inv255) {
  const F4 r0 = (O == Order::Border && y.i0 < 0) ? zero_f() : row<O>(p, dx, x, inv255);
  if (y.single && !BlendSingleY) return r0;
  const F4 r1 = (O == Order::Border && y.i1 < 0) ? zero_f() : row<O>(step_by(p, dy), dx, x, inv255);
  return lerp(r0, r1, y.w);
}

}  // namespace U8_NS
}  // namespace u8
