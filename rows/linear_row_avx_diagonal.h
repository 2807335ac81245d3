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

#include "pixel/linear.h"
#include "quad2d/read4.h"
#include "rows/row_read.h"

namespace u8 {
namespace U8_NS {

// What a diagonal run takes from the frame, fixed for the run.
struct DiagonalRun {
  uint64_t groups;
  int32_t n;
  int32_t dx, dy;      // the integer steps; dy != 0
  int32_t c0, r0;      // left column and top row of pixel 0 of group 0
  F4 wx, wy;           // the constant weights, in every lane
  bool single_x, single_y;  // the centre flags: one texel on that axis
  int32_t width, height;
  F4 start, step;      // s and the step, for the edge groups' coordinates
};

namespace diagonal {

// Signed 32-bit arithmetic that wraps.
U8_INLINE int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
U8_INLINE int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Whether no group's columns and rows wrap: |c0| + |dx| (4G + 4) + 1 < 2^31,
// and the same for the rows. Callers keep their runs inside that bound, and
// then the 32-bit tests see the true columns and rows; beyond it they could
// let an interior group read outside the image, so such a run has none and
// goes to the four-pixel read and zero groups instead.
U8_INLINE bool axis_fits(int32_t first, int32_t step, uint64_t groups) {
  const uint64_t g = groups < (uint64_t{1} << 30) ? groups : (uint64_t{1} << 30);
  const uint64_t mag = static_cast<uint64_t>(first < 0 ? -int64_t{first} : int64_t{first});
  const uint64_t st = static_cast<uint64_t>(step < 0 ? -int64_t{step} : int64_t{step});
  return mag + st * (4 * g + 4) + 1 < (uint64_t{1} << 31);
}

// Group g of the output, read back for the second pass.
U8_INLINE Quad load_group(const RowOutput<Layout::Pixel>& o) {
  return quad_of(_mm_load_ps(o.pixels), _mm_load_ps(o.pixels + 4), _mm_load_ps(o.pixels + 8),
                 _mm_load_ps(o.pixels + 12));
}
U8_INLINE Quad load_group(const RowOutput<Layout::Planar>& o) {
  return quad_of(_mm_load_ps(o.r), _mm_load_ps(o.g), _mm_load_ps(o.b), _mm_load_ps(o.a));
}

// The output position `groups` groups further on, nothing stored.
U8_INLINE void skip_groups(RowOutput<Layout::Pixel>& o, uint64_t groups) { o.pixels += 16 * groups; }
U8_INLINE void skip_groups(RowOutput<Layout::Planar>& o, uint64_t groups) {
  o.r += 4 * groups;
  o.g += 4 * groups;
  o.b += 4 * groups;
  o.a += 4 * groups;
}

U8_INLINE const uint8_t* advance(const uint8_t* p, int64_t bytes) {
  return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(p) + static_cast<uint64_t>(bytes));
}

// The row values of one group on one row: pixel j's texels at p + j * stride.
// Pair: one 8-byte load per pixel, x blended on the byte values, then
// scaled by the host's inv255. Otherwise one 4-byte load per pixel, scaled
// by the decoder's built-in 1/255.
template <Layout L, bool Pair>
U8_INLINE Quad row_values(const QuadDecoder<L>& d, const uint8_t* p, int64_t stride, const Quad& wx, F4 inv255) {
  const uint8_t* p1 = advance(p, stride);
  const uint8_t* p2 = advance(p1, stride);
  const uint8_t* p3 = advance(p2, stride);
  if constexpr (Pair) {
    const I4 a = load_pairs(p, p1), b = load_pairs(p2, p3);  // L0 R0 L1 R1, L2 R2 L3 R3
    return mul(lerp(d.byte_values(even_words(a, b)), d.byte_values(odd_words(a, b)), wx), inv255);
  } else {
    return d.decode(join_words(load_word(p), load_word(p1), load_word(p2), load_word(p3)));
  }
}

// Interior groups, `groups` of them from the output position `out` and the
// texels of their first pixel 0 at `p`: the first pass, then the second.
template <Layout L, bool Pair>
U8_INLINE void interior_passes(const ImageRecord* r, const DiagonalRun& run, const uint8_t* p, uint64_t groups,
                               RowOutput<L> out) {
  const QuadDecoder<L> d(r);
  const F4 inv255 = read_const(r, rc::inv255);
  const Quad wx = quad_of(run.wx, run.wx, run.wx, run.wx);
  const int64_t stride = 4 * int64_t{run.dx} + int64_t{run.dy} * r->rowPitch;
  const int64_t group_stride = 4 * stride;
  RowOutput<L> o = out;
  const uint8_t* q = p;
  for (uint64_t g = 0; g < groups; ++g) {
    o.store(row_values<L, Pair>(d, q, stride, wx, inv255));
    q = advance(q, group_stride);
  }
  if (run.single_y) return;
  const Quad wy = quad_of(run.wy, run.wy, run.wy, run.wy);
  o = out;
  q = advance(p, r->rowPitch);
  for (uint64_t g = 0; g < groups; ++g) {
    const Quad top = load_group(o);
    o.store(lerp(top, row_values<L, Pair>(d, q, stride, wx, inv255), wy));
    q = advance(q, group_stride);
  }
}

}  // namespace diagonal

// The whole run, all groups in order. Sampler S is 17 (clamp) or 18
// (clamp_edge); the sign of dx picks the column tests, that of dy the row
// tests.
template <int S, Layout L>
U8_INLINE void diagonal_run(const ImageRecord* r, const DiagonalRun& run, RowOutput<L> out) {
  using namespace diagonal;
  constexpr bool kZeroGroups = address_mode(S) == kClamp;
  const uint64_t G = run.groups;
  const int32_t dx = run.dx, dy = run.dy;
  const int32_t ex = run.single_x ? 0 : 1, ey = run.single_y ? 0 : 1;
  const int32_t W = run.width, H = run.height;
  const bool down = dy > 0, leftward = dx < 0;
  const int32_t dx3 = wrap_mul(3, dx), dy3 = wrap_mul(3, dy);
  const int32_t dx4 = wrap_mul(4, dx), dy4 = wrap_mul(4, dy);

  uint64_t g = 0;
  int32_t c = run.c0, row = run.r0;  // c_g, r_g
  int32_t m = run.n;                 // n + 4g, the edge groups' first pixel index
  auto next = [&] {
    ++g;
    c = wrap_add(c, dx4);
    row = wrap_add(row, dy4);
    m = wrap_add(m, 4);
  };
  const I4 lanes = read_const_i(r, rc::laneIndex);
  const F4 x0 = broadcast<0>(run.start), y0 = broadcast<1>(run.start);
  const F4 sx = broadcast<0>(run.step), sy = broadcast<1>(run.step);
  auto edge_group = [&] {
    const F4 k = to_float(add_i(splat_i(m), lanes));
    out.store(Read4_2d<S, L>::read(r, row_position(x0, sx, k), row_position(y0, sy, k)));
  };
  auto zero_group = [&] { out.store(opaque_zero_quad()); };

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

  if constexpr (kZeroGroups) {
    while (g < G && rows_beyond_entry()) zero_group(), next();
    while (g < G && cols_beyond_entry()) zero_group(), next();
    // With dx < 0 the group after an entering one is inside both entry
    // edges, so a single test covers it.
    if (leftward) {
      if (g < G && (col_entering() || row_entering())) edge_group(), next();
    } else {
      while (g < G && (col_entering() || row_entering())) edge_group(), next();
    }
  } else {
    while (g < G && (col_entering() || row_entering())) edge_group(), next();
  }

  // Interior: count the groups, then run both passes over them.
  const bool fits = axis_fits(c, dx, G - g) && axis_fits(row, dy, G - g);
  const uint64_t g0 = g;
  const RowOutput<L> interior_out = out;
  const int32_t c_first = c, r_first = row;
  while (fits && g < G && cols_end_inside() && rows_end_inside()) next();
  if (g > g0) {
    const uint8_t* p = texel_address(r, c_first, r_first);
    skip_groups(out, g - g0);
    if (ex) diagonal::interior_passes<L, true>(r, run, p, g - g0, interior_out);
    else diagonal::interior_passes<L, false>(r, run, p, g - g0, interior_out);
  }

  if constexpr (kZeroGroups) {
    if (leftward) {
      if (g < G && (row_short_of_far() || col_short_of_far())) edge_group(), next();
    } else {
      while (g < G && (row_short_of_far() || col_short_of_far())) edge_group(), next();
    }
    while (g < G) zero_group(), next();
  } else {
    while (g < G) edge_group(), next();
  }
}

}  // namespace U8_NS
}  // namespace u8
