// The interior of a horizontal linear row read: the groups of a run along
// one row pair (dy = 0, integral dx, both weights constant over the run)
// whose footprint columns all lie inside the image.
//
// Every pixel of such a run has the run's weights wx and wy, and pixel p of
// group g reads column c_g + p * dx (and the column to its right when x is
// off a texel centre), with c_g advancing by 4 * dx per group. So nothing
// here forms a coordinate: a pass walks one byte address along one row,
// loads each group's texels as widely as the step allows, and stores. The
// y blend takes two passes over the same groups: the top pass stores the
// top row's values, the bottom pass reads them back and blends the bottom
// row in with wy ((v - t) * wy + t). A bottom row outside a clamp image
// blends toward its border colour without a load (t - wy * t).
//
// Where the byte scale comes from is part of each loop's result in a build
// with a wrong host block, so it is kept per loop: the loops that blend x on
// byte values (pair read, texel-pair loop) scale once by the host's inv255;
// the plain sliding window converts the first texel of each pass with the
// host's inv255; every other conversion takes the decoder's scale (a
// literal of the same bits in the SSE4.1 and AVX builds, the host's inv255
// in the SSE2 build).
//
// Column arithmetic is 32-bit and wraps like the callers' counters; images
// narrower than 2^29 texels keep every column and byte step in range.
#pragma once

#include "rows/horizontal_rows.h"
#include "rows/linear_sse/fallbacks.h"

namespace u8 {
namespace U8_NS {
namespace linear_sse {

// Where a pass stops: the first group it did not take, and that group's
// left footprint column of pixel 0.
struct SegmentEnd {
  uint64_t g;
  int32_t c;
};

// ---- what every pass of a segment shares --------------------------------------
struct PassValues {
  const ImageRecord* rec;
  uint64_t groups;
  int32_t W, dx;
  bool x_centre;
  F4 wx;

  // Group g + 1 (first column c_next) is interior on the far side.
  U8_INLINE bool continues(uint64_t g, int32_t c_next) const {
    if (g + 1 >= groups) return false;
    const int32_t e = x_centre ? 0 : 1;
    const int32_t c3 = wrap_add(c_next, wrap_mul(3, dx));
    return dx > 0 ? wrap_add(c3, e) < W : c3 >= 0;
  }
  // v = (R - L) * wx + L on converted texels.
  U8_INLINE Quad blend_converted(const Quad& l, const Quad& r) const {
    return add(mul(sub(r, l), splat_quad(wx)), l);
  }
  // v = ((R - L) * wx + L) * inv255 on byte values, inv255 from the block
  // for every group.
  template <Layout L>
  U8_INLINE Quad blend_bytes(const QuadDecoder<L>& dec, I4 lw, I4 rw) const {
    const Quad l = dec.byte_values(lw), r = dec.byte_values(rw);
    return mul(add(mul(sub(r, l), splat_quad(wx)), l), read_const(rec, rc::inv255));
  }
};

// ---- row values of the groups that carry nothing ---------------------------
// The row value of the group whose pixel 0 has its left texel at p, for the
// kinds other than the sliding window. Neg: dx < 0.
template <RowKind K, bool Neg, Layout L>
U8_INLINE Quad row_value(const PassValues& pv, const QuadDecoder<L>& dec, const uint8_t* p) {
  if constexpr (K == RowKind::Single1) {
    return dec.decode(Neg ? reverse_words(load_span(p - 12)) : load_span(p));
  } else if constexpr (K == RowKind::Single2) {
    if constexpr (Neg) {
      // hi: c-3 .. c, lo: c-6 .. c-3; pixel p takes c-2p.
      const I4 hi = load_span(p - 12), lo = load_span_halves(p - 24);
      return dec.decode(pick_words<3, 1, 2, 0>(hi, lo));
    } else {
      const I4 lo = load_span(p), hi = load_pairs(p + 12, p + 20);
      return dec.decode(pick_words<0, 2, 1, 3>(lo, hi));  // c, c+2 | c+4, c+6
    }
  } else if constexpr (K == RowKind::SingleN) {
    const int32_t s1 = wrap_mul(4, pv.dx), s2 = wrap_mul(2, s1), s3 = wrap_mul(3, s1);
    return dec.decode(join_words(load_word(p), load_word(byte_offset(p, s1)), load_word(byte_offset(p, s2)),
                                 load_word(byte_offset(p, s3))));
  } else if constexpr (K == RowKind::Pair2) {
    if constexpr (Neg) {
      // lo: c-6 .. c-3, hi: c-2 .. c+1; pixel p takes c-2p and c-2p+1.
      const I4 hi = load_span(p - 8), lo = load_span_halves(p - 24);
      return pv.blend_bytes(dec, pick_words<2, 0, 2, 0>(hi, lo), pick_words<3, 1, 3, 1>(hi, lo));
    } else {
      const I4 lo = load_span(p), hi = load_span_halves(p + 16);
      return pv.blend_bytes(dec, even_words(lo, hi), odd_words(lo, hi));
    }
  } else {
    static_assert(K == RowKind::PairN, "the sliding window has passes of its own");
    // L0 R0 L1 R1 | L2 R2 L3 R3
    const int32_t s1 = wrap_mul(4, pv.dx), s2 = wrap_mul(2, s1), s3 = wrap_mul(3, s1);
    const I4 lo = load_pairs(p, byte_offset(p, s1)), hi = load_pairs(byte_offset(p, s2), byte_offset(p, s3));
    return pv.blend_bytes(dec, even_words(lo, hi), odd_words(lo, hi));
  }
}

// ---- the passes --------------------------------------------------------------
// One pass of a kind that carries nothing from group to group, from the
// interior group g at column c (texel at a), while the next group is
// interior.
template <RowKind K, bool Neg, Layout L, class Sink>
U8_INLINE SegmentEnd kind_pass(const PassValues& pv, const QuadDecoder<L>& dec, uint64_t g, int32_t c,
                               const uint8_t* a, const Sink& sink) {
  const int32_t group_bytes = wrap_mul(16, pv.dx), group_cols = wrap_mul(4, pv.dx);
  for (;;) {
    sink.put(g, row_value<K, Neg>(pv, dec, a));
    const int32_t c_next = wrap_add(c, group_cols);
    if (!pv.continues(g, c_next)) return {g + 1, c_next};
    ++g;
    c = c_next;
    a = byte_offset(a, group_bytes);
  }
}
// The same in the run's direction.
template <RowKind K, Layout L, class Sink>
U8_INLINE SegmentEnd kind_pass(const PassValues& pv, const QuadDecoder<L>& dec, uint64_t g, int32_t c,
                               const uint8_t* a, const Sink& sink) {
  return pv.dx < 0 ? kind_pass<K, true>(pv, dec, g, c, a, sink) : kind_pass<K, false>(pv, dec, g, c, a, sink);
}

// Plain sliding window: pixel 0's left texel (forward) or right texel
// (backward) carried from group to group as its value, so that every texel
// is converted once; the first one of the pass is loaded alone (its word is
// loaded too, as the window has always done) and converted with the host's
// inv255.
template <bool Fwd, class Sink>
U8_INLINE SegmentEnd window_pass_plain(const PassValues& pv, const QuadDecoder<Layout::Pixel>& dec, uint64_t g,
                                       int32_t c, const uint8_t* a, const Sink& sink) {
  const uint8_t* first = Fwd ? a : a + 4;
  keep(as_f(load_word(first)));
  F4 carried = texel_to_float(load_texel(first), read_const(pv.rec, rc::inv255));
  for (;;) {
    Quad l, r;
    if constexpr (Fwd) {
      r = dec.decode(pinned(load_span(a + 4)));  // c+1 .. c+4
      l = quad_of(carried, quarter<0>(r), quarter<1>(r), quarter<2>(r));
      carried = quarter<3>(r);
    } else {
      l = dec.decode(reverse_words(pinned(load_span_halves(a - 12))));  // c, c-1, c-2, c-3
      r = quad_of(carried, quarter<0>(l), quarter<1>(l), quarter<2>(l));
      carried = quarter<3>(l);
    }
    sink.put(g, pv.blend_converted(l, r));
    const int32_t c_next = wrap_add(c, Fwd ? 4 : -4);
    if (!pv.continues(g, c_next)) return {g + 1, c_next};
    ++g;
    c = c_next;
    a += Fwd ? 16 : -16;
  }
}

// The texel words that stand in for column W (forward) or -1 (backward) in
// the overhang group: the border colour, or the edge column's own texel.
template <bool EdgeSubstitute>
U8_INLINE I4 beyond(I4 edge_texel) {
  if constexpr (EdgeSubstitute) return edge_texel;
  else return zero_i();
}

// The transposed sliding windows carry the converted values of one group's
// left texels (forward) or right texels (backward); the values converted
// for the next group also give this one's other texels, one lane on (the
// next group's first entering lane 3). Every texel word is converted once.
template <class Sink>
U8_INLINE void window_group_forward(const PassValues& pv, const Sink& sink, uint64_t g, const Quad& left,
                                    const Quad& next) {
  sink.put(g, pv.blend_converted(left, shift_in_high(left, next)));
}
template <class Sink>
U8_INLINE void window_group_backward(const PassValues& pv, const Sink& sink, uint64_t g, const Quad& right,
                                     const Quad& next) {
  sink.put(g, pv.blend_converted(shift_in_high(right, next), right));
}

// Transposed sliding window, forward: it may finish an overhang group
// (c_g + 4 = W) with the substitute for column W.
template <bool EdgeSubstitute, class Sink>
U8_INLINE SegmentEnd window_pass_planar_up(const PassValues& pv, const QuadDecoder<Layout::Planar>& dec, uint64_t h,
                                           int32_t c, const uint8_t* a, const Sink& sink) {
  const uint64_t groups = pv.groups;
  const int32_t W = pv.W;
  I4 lw = load_span(a);
  Quad l = dec.decode(lw);
  while (h + 2 < groups && wrap_add(c, 12) <= W) {
    const I4 n1 = load_span(a + 16);
    const Quad l1 = dec.decode(n1);
    window_group_forward(pv, sink, h, l, l1);
    lw = load_span_halves(a + 32);
    l = dec.decode(lw);
    window_group_forward(pv, sink, h + 1, l1, l);
    h += 2;
    c = wrap_add(c, 8);
    a += 32;
  }
  if (h + 1 < groups && wrap_add(c, 8) <= W) {
    const I4 n1 = load_span(a + 16);
    const Quad l1 = dec.decode(n1);
    window_group_forward(pv, sink, h, l, l1);
    const I4 last = wrap_add(c, 8) < W ? load_word(a + 32) : beyond<EdgeSubstitute>(top_word(n1));
    window_group_forward(pv, sink, h + 1, l1, dec.decode(last));
    return {h + 2, wrap_add(c, 8)};
  }
  const I4 last = wrap_add(c, 4) < W ? load_word(a + 16) : beyond<EdgeSubstitute>(top_word(lw));
  window_group_forward(pv, sink, h, l, dec.decode(last));
  return {h + 1, wrap_add(c, 4)};
}

// Transposed sliding window, backward: the right texels c+1, c, c-1, c-2
// of pixels 0..3 are carried; an overhang group (c_g = 2) is finished with
// the substitute for column -1 only where the two-group steps end on it.
template <bool EdgeSubstitute, class Sink>
U8_INLINE SegmentEnd window_pass_planar_down(const PassValues& pv, const QuadDecoder<Layout::Planar>& dec,
                                             uint64_t h, int32_t c, const uint8_t* a, const Sink& sink) {
  const uint64_t groups = pv.groups;
  // The texels at p + 4, p, p - 4, p - 8 (two 8-byte loads), in that order.
  auto right_words = [](const uint8_t* p) { return reverse_words(load_span_halves(p - 8)); };
  I4 rw = right_words(a);  // c+1, c, c-1, c-2
  Quad r = dec.decode(rw);
  while (h + 2 < groups && wrap_add(c, -10) >= 0) {
    const Quad r1 = dec.decode(right_words(a - 16));  // c-3 .. c-6
    window_group_backward(pv, sink, h, r, r1);
    rw = right_words(a - 32);  // c-7 .. c-10
    r = dec.decode(rw);
    window_group_backward(pv, sink, h + 1, r1, r);
    h += 2;
    c = wrap_add(c, -8);
    a -= 32;
  }
  if (h + 1 < groups && wrap_add(c, -7) >= 0) {
    const Quad r1 = dec.decode(right_words(a - 16));
    window_group_backward(pv, sink, h, r, r1);
    window_group_backward(pv, sink, h + 1, r1, dec.decode(load_word(a - 28)));
    return {h + 2, wrap_add(c, -8)};
  }
  const I4 last = wrap_add(c, -3) >= 0 ? load_word(a - 12) : beyond<EdgeSubstitute>(top_word(rw));
  window_group_backward(pv, sink, h, r, dec.decode(last));
  return {h + 1, wrap_add(c, -4)};
}

// The sliding window of the run's direction and layout. Out of line, a body
// of its own: its loops carry values from group to group and want every
// register, and the loads of the pass start stay where the window has them.
template <Layout L, bool EdgeSubstitute, class Sink>
__attribute__((noinline)) SegmentEnd window_pass(const PassValues& values, uint64_t g, int32_t c, const uint8_t* a,
                                                 const Sink& to) {
  // Copies the stores cannot reach, so that the loops keep them in registers.
  const PassValues pv = values;
  const Sink sink = to;
  const QuadDecoder<L> dec(pv.rec);
  if constexpr (L == Layout::Pixel) {
    return pv.dx > 0 ? window_pass_plain<true>(pv, dec, g, c, a, sink)
                     : window_pass_plain<false>(pv, dec, g, c, a, sink);
  } else {
    return pv.dx > 0 ? window_pass_planar_up<EdgeSubstitute>(pv, dec, g, c, a, sink)
                     : window_pass_planar_down<EdgeSubstitute>(pv, dec, g, c, a, sink);
  }
}

// One pass over a row inside the image, from the interior group g at column
// c (texel at a), by the loop of the run's kind and direction. Out of line:
// one body per layout, mode and pass holds the loops, and a segment calls
// each at most once.
template <Layout L, bool EdgeSubstitute, class Sink>
__attribute__((noinline)) SegmentEnd row_pass(const PassValues& values, uint64_t g, int32_t c, const uint8_t* a,
                                              const Sink& to) {
  const PassValues pv = values;
  const Sink sink = to;
  const RowKind kind = row_kind(pv.dx, pv.x_centre);
  if (kind == RowKind::Window) return window_pass<L, EdgeSubstitute>(pv, g, c, a, sink);
  const QuadDecoder<L> dec(pv.rec);
  switch (kind) {
    case RowKind::Single1: return kind_pass<RowKind::Single1>(pv, dec, g, c, a, sink);
    case RowKind::Single2: return kind_pass<RowKind::Single2>(pv, dec, g, c, a, sink);
    case RowKind::SingleN: return kind_pass<RowKind::SingleN>(pv, dec, g, c, a, sink);
    case RowKind::Pair2: return kind_pass<RowKind::Pair2>(pv, dec, g, c, a, sink);
    case RowKind::PairN: return kind_pass<RowKind::PairN>(pv, dec, g, c, a, sink);
    case RowKind::Window: break;
  }
  return {g, c};
}

// Top pass over a clamp row outside the image: zeros, one group further
// than the interior test, so that it covers every group a bottom pass can
// take, an overhang group included.
template <Layout L>
U8_INLINE SegmentEnd zero_pass(const PassValues& pv, const RowOutput<L>& out, uint64_t g, int32_t c) {
  const int32_t e = pv.x_centre ? 0 : 1, span = wrap_mul(3, pv.dx), step = wrap_mul(4, pv.dx);
  const Quad z = opaque_zero_quad();
  for (;;) {
    out.store(g, z);
    ++g;
    c = wrap_add(c, step);
    if (g >= pv.groups) break;
    if (pv.dx > 0 ? wrap_add(wrap_add(c, span), e) > pv.W : wrap_add(c, span) < -2) break;
  }
  return {g, c};
}

// Bottom pass over a clamp row outside the image: toward the border
// colour, t - wy * t, on the interior groups only (an overhang group is
// left to the leaving group).
template <Layout L>
U8_INLINE SegmentEnd toward_border_pass(const PassValues& pv, const RowOutput<L>& out, uint64_t g, int32_t c,
                                        const Quad& wy) {
  for (;;) {
    const Quad t = out.load(g);
    out.store(g, sub(t, mul(wy, t)));
    const int32_t c_next = wrap_add(c, wrap_mul(4, pv.dx));
    if (!pv.continues(g, c_next)) return {g + 1, c_next};
    ++g;
    c = c_next;
  }
}

// The interior segment from g_s (interior, below groups): the top pass
// stores the top row's values, the bottom pass blends the bottom row into
// them. Returns the end of the last pass that ran.
template <Layout L, bool ClampEdge>
U8_INLINE SegmentEnd interior(const ImageRecord* rec, const RowOutput<L>& out, uint64_t gs, int32_t cs,
                              uint64_t groups, int32_t dx, bool x_centre, bool y_centre, int32_t top, int32_t bottom,
                              F4 wx, F4 wy) {
  const PassValues pv{rec, groups, wrap_add(rec->maxIndex[0], 1), dx, x_centre, wx};
  const RowPair rows = row_pair<ClampEdge>(top, bottom, y_centre, rec->maxIndex[1]);
  const SegmentEnd end = ClampEdge || rows.inside(rows.top)
                             ? row_pass<L, ClampEdge>(pv, gs, cs, texel_address(rec, cs, rows.top), TopRow<L>{out})
                             : zero_pass(pv, out, gs, cs);
  if (!rows.two_rows) return end;
  const BottomRow<L> bottom_row{out, wy};
  if (ClampEdge || rows.inside(rows.bottom))
    return row_pass<L, ClampEdge>(pv, gs, cs, texel_address(rec, cs, rows.bottom), bottom_row);
  return toward_border_pass(pv, out, gs, cs, splat_quad(wy));
}

// A horizontal run end to end: the groups of the run cut, in output order,
// into those wholly before the near edge (zero groups, or for clamp_edge
// one replicated pixel), at most one group across the near edge (the
// four-pixel read), the interior segment, at most one group across the far
// edge, and those wholly beyond it. Forward runs enter at column 0 and
// leave at the last column, backward runs the other way round. Every test
// is a 32-bit comparison on the footprint columns of a whole group: lo the
// lowest, hi the highest column of its four pixels.
template <int S, Layout L>
struct HorizontalRun {
  static constexpr bool kEdgeMode = address_mode(S) == kClampEdge;

  static void forward(const LinearRun& run, const RowOutput<L>& out) { cut<true>(run, out); }
  static void backward(const LinearRun& run, const RowOutput<L>& out) { cut<false>(run, out); }

  template <bool Forward>
  U8_INLINE static void cut(const LinearRun& run, const RowOutput<L>& out) {
    const uint64_t groups = run.groups;
    if (groups == 0) return;
    const int32_t dx = run.int_dx, W = run.width, e = run.x_centre ? 0 : 1;
    const int32_t span = wrap_mul(3, dx), step = wrap_mul(4, dx);
    auto lo = [&](int32_t c) { return Forward ? c : wrap_add(c, span); };
    auto hi = [&](int32_t c) { return Forward ? wrap_add(wrap_add(c, span), e) : wrap_add(c, e); };
    auto edge = [&](uint64_t g) {
      edge_group<S, L>(run, out, g, group_x(run, group_k_int(run, g)), run.y0());
    };
    auto beyond = [&](uint64_t a, uint64_t end) {
      if (a >= end) return;
      if constexpr (kEdgeMode) edge_replication<S, L>(run, out, a, end);
      else zero_groups(out, a, end);
    };

    uint64_t g = 0;
    int32_t c = run.c0;
    while (g < groups && (Forward ? hi(c) < 0 : lo(c) >= W)) {
      ++g;
      c = wrap_add(c, step);
    }
    beyond(0, g);
    if (g < groups && (Forward ? lo(c) < 0 : hi(c) >= W)) {
      edge(g);
      ++g;
      c = wrap_add(c, step);
    }
    if (g == groups) return;
    // A group whose four pixels fit inside the image spans 3 * |dx| + e < W
    // columns. Testing that too costs nothing in range, and keeps a step so
    // large that 3 * dx wraps in 32 bits (its far pixels then lie beyond
    // +-2^31) from passing the far-side test with a wrapped column and
    // sending the loops to load far outside the image; the group goes to
    // the four-pixel read instead, as the exact columns say it should.
    const bool fits = 3 * (dx < 0 ? -int64_t{dx} : int64_t{dx}) + e < W;
    if (fits && (Forward ? hi(c) < W : lo(c) >= 0)) {
      const SegmentEnd end = interior<L, kEdgeMode>(run.record, out, g, c, groups, dx, run.x_centre,
                                                                run.y_centre, lane<1>(run.i0), run.r1(),
                                                                splat(run.wx), splat(run.wy));
      g = end.g;
      c = end.c;
    }
    if (g < groups && (Forward ? lo(c) < W : hi(c) >= 0)) {
      edge(g);
      ++g;
    }
    beyond(g, groups);
  }
};

}  // namespace linear_sse
}  // namespace U8_NS
}  // namespace u8
