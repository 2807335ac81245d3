// Unnormalized linear row reads (clamp, clamp_edge), SSE builds: diagonal
// runs. Both axes have one weight for the whole run and both steps are
// integral with dy != 0, so the top-left footprint texel of each pixel lies
// dx columns and dy rows past the previous one. The run is cut, group by
// group and by integer tests alone, into
//
//   zero groups beyond the near row edge, then beyond the near column edge
//     (clamp only: every footprint texel a border texel, nothing loaded);
//   edge groups whose pixel 0 still lies beyond a near edge;
//   at most one interior segment, every footprint inside the image, walked
//     by byte address at a constant pixel stride with the run's weights;
//   edge groups at the far edges;
//   zero groups to the end (clamp only).
//
// The near edges are the ones the run moves away from: pixel 0 of a group
// reaches furthest towards them, pixel 3 furthest towards the far edges.
//
// Group positions and every test on them are kept in 64 bits. For runs
// within the callers' limits (every footprint column and row of the run
// fits in int32) that is the same as 32-bit arithmetic on the columns and
// rows; beyond them a 32-bit sum could wrap and let a group whose
// footprints lie far outside the image pass for an interior one, and the
// loops would load from there. In 64 bits a group that passes the inside
// test really is inside.
#pragma once

#include "rows/linear_sse/fallbacks.h"
#include "rows/linear_sse/read.h"

namespace u8 {
namespace U8_NS {
namespace linear_sse {

// Group g by the four-pixel read, at the integer form of its pixel indices.
// Out of line: the read is large and every member calls it from several
// places.
template <int S, Layout L>
__attribute__((noinline)) void diagonal_edge_group(const LinearRun& run, const RowOutput<L>& out, uint64_t g) {
  const F4 k = group_k_int(run, g);
  edge_group<S, L>(run, out, g, group_x(run, k), group_y(run, k));
}

// The group tests of one sign case (bit 0: dx < 0, bit 1: dy < 0) on the
// column c and row r of a group's pixel 0; xn, yn are the offsets of the
// second footprint column and row (0 on a texel-centre axis).
template <int Sign>
struct DiagonalTests {
  static constexpr bool kLeft = Sign & 1, kUp = Sign & 2;
  int64_t dx3, dy3;            // 3 dx, 3 dy: pixel 3 from pixel 0
  int64_t group_dx, group_dy;  // 4 dx, 4 dy: one group to the next
  int64_t xn, yn, w, h;

  // Every footprint row beyond the near row edge.
  U8_INLINE bool row_beyond(int64_t c, int64_t r) const {
    (void)c;
    return kUp ? r + dy3 >= h : r + dy3 + yn < 0;
  }
  // Every footprint column beyond the near column edge.
  U8_INLINE bool column_beyond(int64_t c, int64_t r) const {
    (void)r;
    return kLeft ? c + dx3 >= w : c + dx3 + xn < 0;
  }
  // Pixel 0 inside at both near edges.
  U8_INLINE bool near_inside(int64_t c, int64_t r) const {
    return (kLeft ? c + xn < w : c >= 0) && (kUp ? r + yn < h : r >= 0);
  }
  // Pixel 3 inside at both far edges.
  U8_INLINE bool far_inside(int64_t c, int64_t r) const {
    return (kLeft ? c + dx3 >= 0 : c + dx3 + xn < w) && (kUp ? r + dy3 >= 0 : r + dy3 + yn < h);
  }
  // Pixel 0 beyond the far row edge and the far column edge at once.
  U8_INLINE bool beyond_corner(int64_t c, int64_t r) const {
    return (kUp ? r + yn < 0 : r >= h) && (kLeft ? c + xn < 0 : c >= w);
  }
};

// ---- interior loops ---------------------------------------------------------
// Every pixel's top-left footprint texel lies `stride` bytes after the
// previous pixel's; its other texels are the next column (8-byte load) and
// the next row (rowPitch further on, for every sign of dy).
struct PixelWalk {
  uintptr_t first;  // group g0, pixel 0, top row
  int64_t stride;
  U8_INLINE const uint8_t* at(uint64_t pixel, int64_t row_offset) const {
    return reinterpret_cast<const uint8_t*>(first + pixel * static_cast<uint64_t>(stride) +
                                            static_cast<uint64_t>(row_offset));
  }
};

// The four texel words of a group's pixels (lane p = pixel p) at one row:
// its left texels and, off the x centres, its right texels.
struct GroupWords {
  I4 left, right;
};
template <bool Pair>
U8_INLINE GroupWords group_words(const PixelWalk& walk, uint64_t pixel, int64_t row_offset) {
  const uint8_t* p0 = walk.at(pixel, row_offset);
  const uint8_t* p1 = walk.at(pixel + 1, row_offset);
  const uint8_t* p2 = walk.at(pixel + 2, row_offset);
  const uint8_t* p3 = walk.at(pixel + 3, row_offset);
  if constexpr (Pair) {
    // One 8-byte load per pixel: left texel in word 0, right in word 1.
    const I4 a = load_pairs(p0, p1), b = load_pairs(p2, p3);
    return {even_words(a, b), odd_words(a, b)};
  } else {
    return {join_words(load_word(p0), load_word(p1), load_word(p2), load_word(p3)), zero_i()};
  }
}

// One row of a group: the texel-pair form blends x on the byte values and
// scales once by the host's inv255 (read again for every group); the
// single-texel form scales each texel with the decoder's scale (1/255 of
// its own in the SSE4.1 build, inv255 in the SSE2 build).
template <Layout L, bool Pair>
U8_INLINE Quad group_row(const ImageRecord* r, const GroupWords& w, const Quad& wx) {
  const QuadDecoder<L> d(r);
  if constexpr (Pair) {
    return mul(lerp(d.byte_values(w.left), d.byte_values(w.right), wx), read_const(r, rc::inv255));
  } else {
    (void)wx;
    return d.decode(w.left);
  }
}

// The interior segment from group g0 (which the procedure has found inside)
// up to the first group that is not, or to the end of the run. The top pass
// stores the top row of every group, the bottom pass (off the y centres)
// blends the bottom row into what the top pass stored: (b - t) * wy + t.
// Later groups only move away from the near edges, so only the count and
// the far edges are tested. Returns the first group not taken, with c and
// row advanced to it.
template <int Sign, Layout L, bool Pair>
U8_INLINE uint64_t diagonal_interior(const LinearRun& run, const DiagonalTests<Sign>& t, uint64_t g0, int64_t& c,
                                   int64_t& row, const RowOutput<L>& out) {
  const ImageRecord* r = run.record;
  const int64_t pitch = r->rowPitch;
  const PixelWalk walk{reinterpret_cast<uintptr_t>(r->data) + static_cast<uint64_t>(4 * c) +
                           static_cast<uint64_t>(row) * static_cast<uint64_t>(pitch),
                       4 * int64_t{run.int_dx} + int64_t{run.int_dy} * pitch};
  const Quad wx = quad_of(splat(run.wx), splat(run.wx), splat(run.wx), splat(run.wx));

  uint64_t g = g0;
  uint64_t pixel = 0;  // pixels walked from group g0
  for (;;) {
    out.store(g, group_row<L, Pair>(r, group_words<Pair>(walk, pixel, 0), wx));
    ++g;
    pixel += 4;
    c += t.group_dx;
    row += t.group_dy;
    if (g >= run.groups || !t.far_inside(c, row)) break;
  }
  if (run.y_centre) return g;

  const Quad wy = quad_of(splat(run.wy), splat(run.wy), splat(run.wy), splat(run.wy));
  pixel = 0;
  for (uint64_t h = g0; h < g; ++h, pixel += 4) {
    const Quad bottom = group_row<L, Pair>(r, group_words<Pair>(walk, pixel, pitch), wx);
    out.store(h, lerp(out.load(h), bottom, wy));
  }
  return g;
}

// ---- the procedure ------------------------------------------------------------
template <int S, Layout L, int Sign>
void diagonal_run_case(const LinearRun& run, const RowOutput<L>& out) {
  constexpr bool kClampMode = address_mode(S) == kClamp;
  constexpr bool kLeft = Sign & 1;
  const int64_t dx = run.int_dx, dy = run.int_dy;
  const DiagonalTests<Sign> t{3 * dx, 3 * dy, 4 * dx, 4 * dy, run.x_centre ? 0 : 1, run.y_centre ? 0 : 1,
                            int64_t{run.width}, int64_t{run.height}};
  const uint64_t groups = run.groups;
  uint64_t g = 0;
  int64_t c = run.c0, row = run.r0;
  // Groups from g on, each taken by `take` (which stores group g), while
  // `more` holds for the group at hand; at most one group when `once`.
  auto take_while = [&](bool once, auto&& more, auto&& take) {
    while (g < groups && more()) {
      take();
      ++g;
      c += t.group_dx;
      row += t.group_dy;
      if (once) break;
    }
  };
  auto zero = [&] { zero_groups(out, g, g + 1); };
  auto edge = [&] { diagonal_edge_group<S, L>(run, out, g); };

  if constexpr (kClampMode) {
    take_while(false, [&] { return t.row_beyond(c, row); }, zero);
    take_while(false, [&] { return t.column_beyond(c, row); }, zero);
  }
  // Leading edge groups. Under clamp with dx < 0 one is enough: after the
  // zero groups, the group after it already has pixel 0 inside at both
  // near edges (it lies at least one column and one row further in).
  take_while(kClampMode && kLeft, [&] { return !t.near_inside(c, row); }, edge);

  if (g < groups && t.far_inside(c, row)) {
    g = run.x_centre ? diagonal_interior<Sign, L, false>(run, t, g, c, row, out)
                     : diagonal_interior<Sign, L, true>(run, t, g, c, row, out);
  }

  if constexpr (kClampMode) {
    // A group beyond only one far edge is still an edge group (it comes
    // out all zero); zero groups start where pixel 0 is beyond both. With
    // dx < 0 the group after a group that fails the far test lies wholly
    // beyond a far edge, so one edge group is enough there too.
    take_while(kLeft, [&] { return !t.beyond_corner(c, row); }, edge);
    if (g < groups) zero_groups(out, g, groups);
  } else {
    take_while(false, [] { return true; }, edge);
  }
}

// The diagonal-run policy of the row reads: sign case bit 0 for int dx < 0,
// bit 1 for int dy < 0 (dx = 0 counts as dx >= 0).
template <int S, Layout L>
struct DiagonalRun {
  __attribute__((noinline)) static void run(const LinearRun& run, const RowOutput<L>& out) {
    switch (run.sign_case) {
      case 0: return diagonal_run_case<S, L, 0>(run, out);
      case 1: return diagonal_run_case<S, L, 1>(run, out);
      case 2: return diagonal_run_case<S, L, 2>(run, out);
      default: return diagonal_run_case<S, L, 3>(run, out);
    }
  }
};

}  // namespace linear_sse
}  // namespace U8_NS
}  // namespace u8
