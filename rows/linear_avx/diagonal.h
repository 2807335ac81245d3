// Unnormalized linear row reads of the AVX build, diagonal runs: both axes
// constant-weight and an integral y step other than 0 (the x step integral
// too, 0 included: a vertical run). Every pixel has the run's weights wx and
// wy; from one pixel to the next its left column moves by dx and its top row
// by dy, so pixel j of group g sits at column c_g + j dx, row r_g + j dy.
//
// The groups are walked once, in order, through five stages, each of which
// may be empty:
//   leading   (clamp)  zero groups before the run reaches the image: first
//                      those wholly beyond the row edge it enters through,
//                      then those wholly beyond the column edge;
//   entering           edge groups whose pixel 0 still reaches across an
//                      entry edge (clamp_edge: from group 0 on, so the
//                      groups beyond the image are edge groups too);
//   interior           every footprint texel of all four pixels inside:
//                      computed here, from one 4- or 8-byte load per pixel
//                      and row at a constant byte stride;
//   leaving            edge groups after the interior: clamp with dx >= 0
//                      until pixel 0 has passed both far edges, clamp with
//                      dx < 0 one group at most (the next one lies wholly
//                      beyond an edge), clamp_edge to the end of the run;
//   trailing  (clamp)  zero groups to the end.
// All tests are on signed 32-bit values that wrap, as the callers are
// promised; c_g and r_g advance by 4 dx and 4 dy after every group.
//
// The interior blends x within each row, then y, in two passes over the
// output: the first stores the top rows' values, the second reads them back
// and blends the bottom rows into them (only when y needs two rows). A row
// value of a two-texel x axis is blended on the raw byte values and scaled
// once by the host's inv255; a single-texel x axis scales the byte by the
// built-in 1/255. Both orders are part of the result: an interior pixel can
// differ in its last bit from what the four-pixel read gives for it, and the
// edge groups of the same run carry the four-pixel read's bits.
#pragma once

#include "rows/linear_avx/read.h"

namespace u8 {
namespace U8_NS {
namespace linear_avx {
namespace diagonal {

// Whether no group's columns and rows wrap: |c| + |d| (4G + 4) + 1 < 2^31
// from the current group on, for the columns (c_g, dx) and for the rows
// (r_g, dy). Callers keep their runs inside that bound, and then the 32-bit
// tests see the true columns and rows; beyond it they could let an interior
// group read outside the image, so such a run has none and goes to the
// four-pixel read and zero groups instead.
U8_INLINE bool axis_fits(int32_t first, int32_t step, uint64_t groups) {
  const uint64_t g = groups < (uint64_t{1} << 30) ? groups : (uint64_t{1} << 30);
  const uint64_t mag = static_cast<uint64_t>(first < 0 ? -int64_t{first} : int64_t{first});
  const uint64_t st = static_cast<uint64_t>(step < 0 ? -int64_t{step} : int64_t{step});
  return mag + st * (4 * g + 4) + 1 < (uint64_t{1} << 31);
}

// The row values of one group on one row: pixel j's texels at p + j * stride.
// Pair: one 8-byte load per pixel, x blended on the byte values, then
// scaled by the host's inv255. Otherwise one 4-byte load per pixel, scaled
// by the decoder's built-in 1/255.
template <Layout L, bool Pair>
U8_INLINE Quad row_values(const QuadDecoder<L>& d, const uint8_t* p, int64_t stride, const Quad& wx, F4 inv255) {
  const uint8_t* p1 = byte_offset(p, stride);
  const uint8_t* p2 = byte_offset(p1, stride);
  const uint8_t* p3 = byte_offset(p2, stride);
  if constexpr (Pair) {
    const I4 a = load_pairs(p, p1), b = load_pairs(p2, p3);  // L0 R0 L1 R1, L2 R2 L3 R3
    return mul(lerp(d.byte_values(even_words(a, b)), d.byte_values(odd_words(a, b)), wx), inv255);
  } else {
    return d.decode(join_words(load_word(p), load_word(p1), load_word(p2), load_word(p3)));
  }
}

// Interior groups g0 .. g1 - 1, pixel 0 of group g0 at texel p: the first
// pass stores the top rows' values, the second (two rows only) reads them
// back and blends the bottom rows into them.
template <Layout L, bool Pair>
U8_INLINE void interior_passes(const ImageRecord* r, const LinearRun& run, const uint8_t* p, uint64_t g0, uint64_t g1,
                               const RowOutput<L>& out) {
  const QuadDecoder<L> d(r);
  const F4 inv255 = read_const(r, rc::inv255);
  const F4 wx1 = splat(run.wx);
  const Quad wx = splat_quad(wx1);
  // Pixel j + 1's texels lie 4 dx + dy * rowPitch bytes after pixel j's.
  const int64_t stride = 4 * int64_t{run.int_dx} + int64_t{run.int_dy} * r->rowPitch;
  const int64_t group_stride = 4 * stride;
  const uint8_t* q = p;
  for (uint64_t g = g0; g < g1; ++g, q = byte_offset(q, group_stride))
    out.store(g, row_values<L, Pair>(d, q, stride, wx, inv255));
  if (run.y_centre) return;
  const F4 wy1 = splat(run.wy);
  const Quad wy = splat_quad(wy1);
  q = byte_offset(p, r->rowPitch);
  for (uint64_t g = g0; g < g1; ++g, q = byte_offset(q, group_stride))
    out.store(g, lerp(out.load(g), row_values<L, Pair>(d, q, stride, wx, inv255), wy));
}

}  // namespace diagonal

// The whole run, all groups in order. Sampler S is 17 (clamp) or 18
// (clamp_edge); the sign of dx picks the column tests, that of dy the row
// tests.
template <int S, Layout L>
U8_INLINE void diagonal_path(const ImageRecord* r, const LinearRun& run, const LinearRowServices<S, L>& sv) {
  constexpr bool kZeroGroups = address_mode(S) == kClamp;
  const uint64_t groups = run.groups;
  const int32_t dx = run.int_dx, dy = run.int_dy;
  const int32_t ex = run.x_centre ? 0 : 1, ey = run.y_centre ? 0 : 1;
  const int32_t W = run.width, H = run.height;
  const bool down = dy > 0, leftward = dx < 0;
  const int32_t dx3 = wrap_mul(3, dx), dy3 = wrap_mul(3, dy);
  const int32_t dx4 = wrap_mul(4, dx), dy4 = wrap_mul(4, dy);

  uint64_t g = 0;
  int32_t c = run.c0, row = run.r0;  // c_g, r_g
  auto next = [&] {
    ++g;
    c = wrap_add(c, dx4);
    row = wrap_add(row, dy4);
  };
  auto edge = [&] { sv.edge_group(g), next(); };
  // The groups from g on while cond holds, all edge groups: found first,
  // then computed two at a time.
  auto edges_while = [&](auto&& cond) {
    const uint64_t a = g;
    while (g < groups && cond()) next();
    sv.edge_groups(a, g);
  };
  auto zero = [&] { sv.zero_group(g), next(); };

  // Rows: the far end of the group's rows and both ends of pixel 0's.
  auto rows_beyond_entry = [&] { return down ? wrap_add(wrap_add(row, dy3), ey) < 0 : wrap_add(row, dy3) >= H; };
  auto row_entering = [&] { return down ? row < 0 : wrap_add(row, ey) >= H; };
  auto rows_end_inside = [&] { return down ? wrap_add(wrap_add(row, dy3), ey) < H : wrap_add(row, dy3) >= 0; };
  auto row_short_of_far = [&] { return down ? row < H : wrap_add(row, ey) >= 0; };
  // Columns: the group's far column (dx >= 0: pixel 3's right one; dx < 0:
  // pixel 3's left one) and pixel 0's entry column.
  auto far_col = [&] { return leftward ? wrap_add(c, dx3) : wrap_add(wrap_add(c, dx3), ex); };
  auto cols_beyond_entry = [&] { return leftward ? far_col() >= W : far_col() < 0; };
  auto col_entering = [&] { return leftward ? wrap_add(c, ex) >= W : c < 0; };
  auto cols_end_inside = [&] { return leftward ? far_col() >= 0 : far_col() < W; };
  auto col_short_of_far = [&] { return leftward ? wrap_add(c, ex) >= 0 : c < W; };
  auto entering = [&] { return col_entering() || row_entering(); };

  if constexpr (kZeroGroups) {
    while (g < groups && rows_beyond_entry()) zero();
    while (g < groups && cols_beyond_entry()) zero();
    // With dx < 0 the group after an entering one is inside both entry
    // edges, so a single test covers it.
    if (leftward) {
      if (g < groups && entering()) edge();
    } else {
      edges_while(entering);
    }
  } else {
    edges_while(entering);
  }

  // Interior: find its groups, then run both passes over them.
  const bool fits = diagonal::axis_fits(c, dx, groups - g) && diagonal::axis_fits(row, dy, groups - g);
  const uint64_t g0 = g;
  const uint8_t* p = texel_address(r, c, row);  // 64-bit offsets: 4 c may exceed 2^31
  while (fits && g < groups && cols_end_inside() && rows_end_inside()) next();
  if (g > g0) {
    if (ex) diagonal::interior_passes<L, true>(r, run, p, g0, g, sv.out);
    else diagonal::interior_passes<L, false>(r, run, p, g0, g, sv.out);
  }

  if constexpr (kZeroGroups) {
    if (leftward) {
      if (g < groups && (row_short_of_far() || col_short_of_far())) edge();
    } else {
      edges_while([&] { return row_short_of_far() || col_short_of_far(); });
    }
    while (g < groups) zero();
  } else {
    edges_while([] { return true; });
  }
}

}  // namespace linear_avx
}  // namespace U8_NS
}  // namespace u8
