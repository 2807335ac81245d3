// Horizontal runs of the AVX unnormalized linear row reads (clamp and
// clamp_edge, both layouts): both axes constant-weight, a y step of 0 and an
// integral x step other than 0. Every pixel has the run's weights wx, wy,
// its left texel column moves by dx per pixel, and all pixels share one row
// pair, so the interior needs no per-pixel coordinate, floor or weight.
//
// The groups are taken in increasing order and fall into five segments:
// leading groups wholly beyond the edge the run enters through (zero groups,
// or one replicated run under clamp_edge), at most one edge group across
// that edge (the four-pixel read), the interior, at most one edge group
// across the far edge, and trailing groups beyond it. With a negative step
// the run enters at the right edge and pixel 0 of a group is its rightmost.
//
// The interior is a two-pass blend through the output itself: the first
// pass stores the x-blended top row, the second reads each value back and
// blends the bottom row into it (x first, then y, as every linear read). A
// pass has its own bound on the groups it covers; a group that the first
// pass covered and the second did not is recomputed whole as the far edge
// group.
//
// The loop kinds, chosen by dx and by whether x is single-texel, each scale
// the texel bytes at their own point, and that order is part of the result:
//   |dx| = 1  single texel: one 16-byte load per group;
//             two texels: the sliding window, texels scaled first;
//   |dx| = 2  single texel: every second of seven texels;
//             two texels: the pair read, 32 bytes, x blended on the byte
//             values and scaled afterwards by the host's inv255;
//   |dx| > 2  single texel: four 4-byte loads;
//             two texels: four 8-byte texel pairs, blended on the byte
//             values and scaled by the host's inv255.
// Texels scaled first take the built-in 1/255 (the decoder's constant); the
// one exception is the first texel of each pass of the plain sliding window,
// which is scaled by the host's inv255. With the host's inv255 = 1/255 (its
// float bits 0x3B808081) the two agree.
//
// Negative steps load every group in increasing address order and put the
// texels into pixel order by reversing or picking lanes, which moves values
// only. No loop reads a column outside the columns its groups need, except
// the transposed sliding windows, which read one vector ahead but stop at
// the image edge: the column beyond it takes the border value of the
// address mode (0 under clamp, the edge texel under clamp_edge).
#pragma once

#include "pixel/quad.h"
#include "rows/horizontal_rows.h"

#if !U8_ISA_AVX
#error "rows/linear_avx is the row-read design of the AVX build; the SSE builds have rows/linear_sse"
#endif

namespace u8 {
namespace U8_NS {
namespace linear_avx {

// The values of a horizontal run that the frame computes once from the
// start (the clamped start under clamp_edge).
struct HorizontalValues {
  uint64_t groups;       // (count + 3) >> 2
  int32_t int_dx;        // the integral x step, not 0
  int32_t c0;            // left texel column of pixel 0: dx * n + i0.x, wrapping
  int32_t top, bottom;   // i0.y and i1.y
  bool x_centre;         // the start's x lies on a texel centre
  bool y_centre;         // the same for y
  F4 wx, wy;             // the run's weights, in every lane
};

// ---- the column tests ------------------------------------------------------------
// A group by two columns, from c, pixel 0's left column: its near column,
// the one nearest the edge the run enters through (c, or c + e when dx < 0:
// pixel 0's right column), and its far column, the one nearest the far edge
// (pixel 3's right column c + 3 dx + e, or its left column c + 3 dx when
// dx < 0). e is 0 on a texel centre, else 1.
struct HorizontalColumns {
  bool neg;       // dx < 0: the run enters at the right edge
  int32_t w;      // maxIndex.x + 1
  int32_t e;
  int32_t three;  // 3 dx: pixel 3's left column from pixel 0's
  int32_t step;   // 4 dx: from one group to the next

  U8_INLINE HorizontalColumns(const ImageRecord* r, const HorizontalValues& run)
      : neg(run.int_dx < 0),
        w(wrap_add(r->maxIndex[0], 1)),
        e(run.x_centre ? 0 : 1),
        three(wrap_mul(3, run.int_dx)),
        step(wrap_mul(4, run.int_dx)) {}

  U8_INLINE int32_t far_col(int32_t c) const { return wrap_add(wrap_add(c, three), neg ? 0 : e); }
  U8_INLINE int32_t near_col(int32_t c) const { return neg ? wrap_add(c, e) : c; }
  // Wholly beyond the edge the run enters through.
  U8_INLINE bool leading(int32_t c) const { return neg ? far_col(c) >= w : far_col(c) < 0; }
  // Across that edge.
  U8_INLINE bool entering(int32_t c) const { return neg ? near_col(c) >= w : near_col(c) < 0; }
  // Inside the far edge (after the entering group: wholly inside).
  U8_INLINE bool fits(int32_t c) const { return neg ? far_col(c) >= 0 : far_col(c) < w; }
  // Short of the far edge: the leaving edge group.
  U8_INLINE bool before_far_edge(int32_t c) const { return neg ? near_col(c) >= 0 : near_col(c) < w; }
  // Within the zero pass: a last column of w, a left column of -2.
  U8_INLINE bool zero_reach(int32_t c) const { return neg ? far_col(c) >= -2 : far_col(c) <= w; }
};

// ---- row values of one group -----------------------------------------------------
template <Layout L>
struct RowBlend {
  QuadDecoder<L> d;  // bytes to values with the built-in 1/255
  F4 inv255;         // the host's, for the blends on byte values
  Quad wx;
  U8_INLINE RowBlend(const ImageRecord* r, F4 w) : d(r), inv255(read_const(r, rc::inv255)), wx(splat_quad(w)) {}

  // Left and right texel words of the four pixels, blended on the byte
  // values and scaled once.
  U8_INLINE Quad raw_pairs(I4 left, I4 right) const {
    return mul(lerp(d.byte_values(left), d.byte_values(right), wx), inv255);
  }
};

// The row value of the group whose pixel 0 has its left texel at p, for the
// kinds other than the sliding window; `pixel` is the byte distance from
// one pixel's texel to the next (4 dx, sign-extended). Neg: dx < 0.
template <RowKind K, bool Neg, Layout L>
U8_INLINE Quad row_value(const RowBlend<L>& rb, const uint8_t* p, int64_t pixel) {
  if constexpr (K == RowKind::Single1) {
    return rb.d.decode(Neg ? reverse_words(load_span(p - 12)) : load_span(p));
  } else if constexpr (K == RowKind::Single2) {
    if constexpr (Neg) {
      // Columns c - 6 .. c - 3 and c - 3 .. c; pixels take c, c - 2, c - 4, c - 6.
      const I4 lo = load_span_halves(p - 24), hi = load_span(p - 12);
      return rb.d.decode(pick_words<3, 1, 2, 0>(hi, lo));
    } else {
      // Columns c .. c + 3 and c + 3 .. c + 6; pixels take c, c + 2, c + 4, c + 6.
      const I4 lo = load_span(p), hi = load_span_halves(p + 12);
      return rb.d.decode(pick_words<0, 2, 1, 3>(lo, hi));
    }
  } else if constexpr (K == RowKind::SingleN) {
    return rb.d.decode(join_words(load_word(p), load_word(p + pixel), load_word(p + 2 * pixel),
                                  load_word(p + 3 * pixel)));
  } else if constexpr (K == RowKind::Pair2) {
    if constexpr (Neg) {
      // Columns c - 6 .. c + 1: left texels c, c - 2, c - 4, c - 6, each
      // with its right neighbour.
      const I4 lo = load_span_halves(p - 24), hi = load_span(p - 8);
      return rb.raw_pairs(pick_words<2, 0, 2, 0>(hi, lo), pick_words<3, 1, 3, 1>(hi, lo));
    } else {
      const I4 lo = load_span(p), hi = load_span_halves(p + 16);
      return rb.raw_pairs(even_words(lo, hi), odd_words(lo, hi));
    }
  } else {
    static_assert(K == RowKind::PairN, "the sliding window has passes of its own");
    const I4 a = load_pairs(p, p + pixel), b = load_pairs(p + 2 * pixel, p + 3 * pixel);
    return rb.raw_pairs(even_words(a, b), odd_words(a, b));
  }
}

// ---- the passes ------------------------------------------------------------------
// One pass over a row inside the image, from group g at column c (texel
// at p): the kinds other than the sliding window, while the group fits.
// Returns the first group not covered.
template <RowKind K, bool Neg, Layout L, class Sink>
U8_INLINE uint64_t kind_pass(const RowBlend<L>& rb, const HorizontalColumns& cols, uint64_t g, uint64_t groups,
                             int32_t c, int32_t dx, const uint8_t* p, const Sink& sink) {
  const int64_t pixel = static_cast<int64_t>(wrap_mul(4, dx));
  const int64_t group = static_cast<int64_t>(wrap_mul(16, dx));
  const int32_t step = wrap_mul(4, dx);
  for (; g < groups && cols.fits(c); ++g, c = wrap_add(c, step), p += group)
    sink.put(g, row_value<K, Neg>(rb, p, pixel));
  return g;
}
// The same in the run's direction.
template <RowKind K, Layout L, class Sink>
U8_INLINE uint64_t kind_pass(const RowBlend<L>& rb, const HorizontalColumns& cols, uint64_t g, uint64_t groups,
                             int32_t c, int32_t dx, const uint8_t* p, const Sink& sink) {
  return cols.neg ? kind_pass<K, true>(rb, cols, g, groups, c, dx, p, sink)
                  : kind_pass<K, false>(rb, cols, g, groups, c, dx, p, sink);
}

// Sliding window, plain layout, dx = 1. Pixel j blends columns c + j and
// c + j + 1; the texel at c + 4 is carried into the next group as its
// left texel, so each texel is loaded and scaled once. The first texel of
// the pass is loaded alone and scaled by the host's inv255. Covers the
// groups whose last column c + 4 is below w.
template <class Sink>
U8_INLINE uint64_t window_pass_plain_up(const RowBlend<Layout::Pixel>& rb, uint64_t g, uint64_t groups, int32_t c,
                                        int32_t w, const uint8_t* p, const Sink& sink) {
  // The upper 128 bits of `before`: the left texel of the group's pixel 0,
  // the previous group's last right texel.
  const F4 first = texel_to_float(load_texel(p), rb.inv255);
  __m256 before = _mm256_set_m128(first, first);
  auto group = [&](I4 right_words) {
    const Quad right = rb.d.decode(right_words);  // columns c + 1 .. c + 4
    const Quad left = shift_in_pixel_before(before, right);
    before = right.hi;
    return lerp(left, right, rb.wx);
  };
  for (; g + 2 <= groups && wrap_add(c, 8) < w; g += 2, c = wrap_add(c, 8), p += 32) {
    const I4 a = load_span(p + 4), b = load_span_halves(p + 20);
    sink.put(g, group(a));
    sink.put(g + 1, group(b));
  }
  if (g < groups && wrap_add(c, 4) < w) sink.put(g++, group(load_span(p + 4)));
  return g;
}

// Sliding window, plain layout, dx = -1. Pixel j blends columns c - j and
// c - j + 1; the texel at c - 3 is carried into the next group as the
// right texel of its pixel 0. The first texel of the pass, at c + 1, is
// loaded alone and scaled by the host's inv255. The one-group step needs a
// first column of `last_first`: 3 under clamp; 4 under clamp_edge, whose
// lone group at first column 3 is left to the four-pixel read.
template <class Sink>
U8_INLINE uint64_t window_pass_plain_down(const RowBlend<Layout::Pixel>& rb, uint64_t g, uint64_t groups, int32_t c,
                                          int32_t last_first, const uint8_t* p, const Sink& sink) {
  F4 carry = texel_to_float(load_texel(p + 4), rb.inv255);
  auto group = [&](I4 words) {
    const Quad t = rb.d.decode(words);  // columns c - 3 .. c
    const Quad left = quad_of(quarter<3>(t), quarter<2>(t), quarter<1>(t), quarter<0>(t));
    const Quad right = quad_of(carry, quarter<3>(t), quarter<2>(t), quarter<1>(t));
    carry = quarter<0>(t);
    return lerp(left, right, rb.wx);
  };
  for (; g + 2 <= groups && wrap_add(c, -7) >= 0; g += 2, c = wrap_add(c, -8), p -= 32) {
    const I4 a = load_span(p - 12), b = load_span_halves(p - 28);
    sink.put(g, group(a));
    sink.put(g + 1, group(b));
  }
  if (g < groups && c >= last_first) sink.put(g++, group(load_span(p - 12)));
  return g;
}

// The transposed sliding windows: per channel one vector of left (dx = 1)
// or right (dx = -1) texels per group, the other vector the same shifted by
// one lane with the next vector's first texel entering lane 3; each vector
// is loaded and scaled once and serves two groups. Near the end of the pass
// one texel enters alone; when it lies just beyond the image it is not
// loaded and takes `beyond` (0, or the edge texel under clamp_edge).
//
// dx = 1, from the left texels of group g at p (column c): covers the groups
// whose last column c + 4 is at most w.
template <class Sink>
U8_INLINE uint64_t window_pass_planar_up(const RowBlend<Layout::Planar>& rb, uint64_t g, uint64_t groups,
                                         int32_t c, int32_t w, const uint8_t* p, const Quad& beyond,
                                         const Sink& sink) {
  Quad cur = rb.d.decode(load_span(p));
  auto blend = [&](const Quad& left, const Quad& next) { return lerp(left, shift_in_high(left, next), rb.wx); };
  auto last = [&](int32_t col, const uint8_t* q) { return col < w ? rb.d.decode(load_word(q)) : beyond; };
  for (; g + 3 <= groups && wrap_add(c, 11) < w; g += 2, c = wrap_add(c, 8), p += 32) {
    const Quad n1 = rb.d.decode(load_span(p + 16)), n2 = rb.d.decode(load_span(p + 32));
    sink.put(g, blend(cur, n1));
    sink.put(g + 1, blend(n1, n2));
    cur = n2;
  }
  if (g + 2 <= groups && wrap_add(c, 8) <= w) {
    const Quad n1 = rb.d.decode(load_span(p + 16));
    sink.put(g, blend(cur, n1));
    sink.put(g + 1, blend(n1, last(wrap_add(c, 8), p + 32)));
    return g + 2;
  }
  sink.put(g, blend(cur, last(wrap_add(c, 4), p + 16)));
  return g + 1;
}

// dx = -1, from group g at column c (texel at p): right texels
// (c + 1, c, c - 1, c - 2), left texels one lane on. Covers the groups whose
// left column c - 3 is at least 0, and after two-group steps one more whose
// left column is -1.
template <class Sink>
U8_INLINE uint64_t window_pass_planar_down(const RowBlend<Layout::Planar>& rb, uint64_t g, uint64_t groups,
                                           int32_t c, const uint8_t* p, const Quad& beyond, const Sink& sink) {
  Quad cur = rb.d.decode(reverse_words(load_span_halves(p - 8)));
  auto four = [&](const uint8_t* q) { return rb.d.decode(reverse_words(load_span_halves(q))); };  // q: lowest column
  auto blend = [&](const Quad& right, const Quad& next) { return lerp(shift_in_high(right, next), right, rb.wx); };
  for (; g + 3 <= groups && wrap_add(c, -10) >= 0; g += 2, c = wrap_add(c, -8), p -= 32) {
    const Quad n1 = four(p - 24), n2 = four(p - 40);
    sink.put(g, blend(cur, n1));
    sink.put(g + 1, blend(n1, n2));
    cur = n2;
  }
  if (g + 2 <= groups && wrap_add(c, -7) >= 0) {
    const Quad n1 = four(p - 24);
    sink.put(g, blend(cur, n1));
    sink.put(g + 1, blend(n1, rb.d.decode(load_word(p - 28))));
    return g + 2;
  }
  sink.put(g, blend(cur, wrap_add(c, -3) >= 0 ? rb.d.decode(load_word(p - 12)) : beyond));
  return g + 1;
}

// ---- the path --------------------------------------------------------------------
// The path's column arithmetic must not wrap: from c0 on, every column,
// loop bound and stride it forms stays within int32. The callers' limits,
// |dx| (|n| + 4G + 4) + |i0.x| + 1 (+ 16 for a negative step) < 2^31 and
// 16 |dx| < 2^31, imply it, since |c0| <= |dx| |n| + |i0.x|. Beyond them a
// wrapped column could pass the bounds of a pass while lying far outside
// the image; those runs are not given to the loops.
U8_INLINE bool columns_exact(const HorizontalValues& run) {
  const uint64_t adx = static_cast<uint64_t>(run.int_dx < 0 ? -int64_t{run.int_dx} : int64_t{run.int_dx});
  const uint64_t ac0 = static_cast<uint64_t>(run.c0 < 0 ? -int64_t{run.c0} : int64_t{run.c0});
  constexpr uint64_t k2p31 = uint64_t{1} << 31;
  if (16 * adx >= k2p31 || run.groups >= k2p31) return false;
  // adx < 2^27 and groups < 2^31: no 64-bit overflow.
  return ac0 + adx * (4 * run.groups + 4) + (run.int_dx < 0 ? 16 : 1) < k2p31;
}

// The sliding window of the run's direction and layout. The transposed
// windows take the column just beyond the edge as 0, or under clamp_edge
// as the edge texel.
template <Layout L, int A, class Sink>
U8_INLINE uint64_t window_pass(const ImageRecord* r, const RowBlend<L>& rb, const HorizontalColumns& cols, uint64_t g,
                               uint64_t groups, int32_t c, int32_t row, const uint8_t* p, const Sink& sink) {
  if constexpr (L == Layout::Pixel) {
    if (cols.neg) return window_pass_plain_down(rb, g, groups, c, A == kClamp ? 3 : 4, p, sink);
    return window_pass_plain_up(rb, g, groups, c, cols.w, p, sink);
  } else {
    Quad beyond = opaque_zero_quad();
    if constexpr (A == kClampEdge)
      beyond = rb.d.decode(load_word(texel_address(r, cols.neg ? 0 : wrap_add(cols.w, -1), row)));
    if (cols.neg) return window_pass_planar_down(rb, g, groups, c, p, beyond, sink);
    return window_pass_planar_up(rb, g, groups, c, cols.w, p, beyond, sink);
  }
}

// One pass over a row inside the image, from group g at column c, by the
// loop of the run's kind. Returns the first group not covered. Out of line:
// one body per layout, mode and pass holds all the loops, and the run calls
// each at most once.
template <Layout L, int A, class Sink>
__attribute__((noinline)) uint64_t row_pass(const ImageRecord* r, const RowBlend<L>& blend, RowKind kind,
                                            const HorizontalColumns& cols, int32_t dx, uint64_t g, uint64_t groups,
                                            int32_t c, int32_t row, const Sink& to) {
  // Copies the stores cannot reach, so that the loops keep them in registers.
  const RowBlend<L> rb = blend;
  const Sink sink = to;
  const uint8_t* p = texel_address(r, c, row);
  switch (kind) {
    case RowKind::Window: return window_pass<L, A>(r, rb, cols, g, groups, c, row, p, sink);
    case RowKind::Single1: return kind_pass<RowKind::Single1>(rb, cols, g, groups, c, dx, p, sink);
    case RowKind::Single2: return kind_pass<RowKind::Single2>(rb, cols, g, groups, c, dx, p, sink);
    case RowKind::SingleN: return kind_pass<RowKind::SingleN>(rb, cols, g, groups, c, dx, p, sink);
    case RowKind::Pair2: return kind_pass<RowKind::Pair2>(rb, cols, g, groups, c, dx, p, sink);
    case RowKind::PairN: return kind_pass<RowKind::PairN>(rb, cols, g, groups, c, dx, p, sink);
  }
  return g;
}

// First pass over a clamp row outside the image: zeros. It reaches a little
// past the edge, at least as far as any pass over a row inside; a group the
// second pass then leaves over becomes the far edge group.
template <Layout L>
U8_INLINE uint64_t zero_pass(const RowOutput<L>& out, const HorizontalColumns& cols, uint64_t g, uint64_t groups,
                             int32_t c) {
  const Quad zero = opaque_zero_quad();
  for (; g < groups && cols.zero_reach(c); ++g, c = wrap_add(c, cols.step)) out.store(g, zero);
  return g;
}

// Second pass over a clamp row outside the image: o + (0 - o) wy as o - wy o
// on what the first pass stored.
template <Layout L>
U8_INLINE uint64_t toward_border_pass(const RowOutput<L>& out, const HorizontalColumns& cols, uint64_t g,
                                      uint64_t groups, int32_t c, const Quad& wy) {
  for (; g < groups && cols.fits(c); ++g, c = wrap_add(c, cols.step)) {
    const Quad o = out.load(g);
    out.store(g, sub(o, mul(wy, o)));
  }
  return g;
}

// The interior from group g at column c (a group that fits): the first pass
// stores the top row's values, the second blends the bottom row into them.
// Returns the first group that neither pass took.
template <Layout L, int A>
U8_INLINE uint64_t interior(const ImageRecord* r, const HorizontalValues& run, const RowOutput<L>& out,
                            const HorizontalColumns& cols, uint64_t g, int32_t c) {
  const uint64_t groups = run.groups;
  const RowPair rows = row_pair<A == kClampEdge>(run.top, run.bottom, run.y_centre, r->maxIndex[1]);
  const RowBlend<L> rb(r, run.wx);
  const RowKind kind = row_kind(run.int_dx, run.x_centre);
  uint64_t end;
  if (A == kClampEdge || rows.inside(rows.top))
    end = row_pass<L, A>(r, rb, kind, cols, run.int_dx, g, groups, c, rows.top, TopRow<L>{out});
  else
    end = zero_pass(out, cols, g, groups, c);
  if (!rows.two_rows) return end;
  const Quad wy = splat_quad(run.wy);
  if (A == kClampEdge || rows.inside(rows.bottom))
    return row_pass<L, A>(r, rb, kind, cols, run.int_dx, g, groups, c, rows.bottom, BottomRow<L>{out, run.wy});
  return toward_border_pass(out, cols, g, groups, c, wy);
}

// The whole run, groups in order: leading groups wholly beyond the near
// edge, at most one entering group, the interior, at most one leaving group
// and the trailing groups. `services` computes the groups the path does
// not: edge_group(g) (the four-pixel read at the group's pixels; groups a
// .. b-1 by edge_groups(a, b), two at a time),
// zero_group(g) (clamp) and edge_replication(a, b) (clamp_edge: one single
// read stored into groups a .. b-1).
template <Layout L, int A, class Groups>
U8_INLINE void horizontal_run(const ImageRecord* r, const HorizontalValues& run, RowOutput<L> out, Groups&& services) {
  static_assert(A == kClamp || A == kClampEdge, "clamp and clamp_edge");
  const uint64_t groups = run.groups;
  if (!columns_exact(run)) {
    // Outside the callers' limits: every group from its own coordinates,
    // by the four-pixel read, which loads only texels of the image.
    services.edge_groups(0, groups);
    return;
  }
  const HorizontalColumns cols(r, run);
  uint64_t g = 0;
  int32_t c = run.c0;
  for (; g < groups && cols.leading(c); ++g, c = wrap_add(c, cols.step)) {
    if constexpr (A == kClamp) services.zero_group(g);
  }
  if constexpr (A == kClampEdge) {
    if (g > 0) services.edge_replication(0, g);
  }
  if (g < groups && cols.entering(c)) {
    services.edge_group(g);
    ++g;
    c = wrap_add(c, cols.step);
  }
  if (g < groups && cols.fits(c)) {
    const uint64_t end = interior<L, A>(r, run, out, cols, g, c);
    c = wrap_add(c, wrap_mul(cols.step, static_cast<int32_t>(end - g)));
    g = end;
  }
  if (g < groups && cols.before_far_edge(c)) {
    services.edge_group(g);
    ++g;
  }
  if constexpr (A == kClamp) {
    for (; g < groups; ++g) services.zero_group(g);
  } else {
    if (g < groups) services.edge_replication(g, groups);
  }
}

}  // namespace linear_avx
}  // namespace U8_NS
}  // namespace u8
