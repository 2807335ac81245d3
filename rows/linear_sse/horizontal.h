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

#include "pixel/linear.h"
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


// One pass of the interior loops over groups g_s, g_s + 1, ... of a run.
// `row` is the texel at column c_s on the row of the pass. Bottom passes
// blend into what the top pass stored.
template <Layout L, bool EdgeSubstitute>
struct HorizontalPass {
  const ImageRecord* rec;
  RowOutput<L> out;
  uint64_t groups;
  int32_t W, dx;
  bool x_centre;
  F4 wx;
  bool bottom;
  F4 wy;

  U8_INLINE void emit(uint64_t g, const Quad& v) const {
    if (bottom) out.store(g, lerp(out.load(g), v, splat_quad(wy)));
    else out.store(g, v);
  }

  // v = (R - L) * wx + L on converted texels.
  U8_INLINE Quad blend_converted(const Quad& l, const Quad& r) const {
    return add(mul(sub(r, l), splat_quad(wx)), l);
  }
  // v = ((R - L) * wx + L) * inv255 on byte values, inv255 from the block.
  U8_INLINE Quad blend_bytes(const QuadDecoder<L>& dec, I4 lw, I4 rw) const {
    const Quad l = dec.byte_values(lw), r = dec.byte_values(rw);
    return mul(add(mul(sub(r, l), splat_quad(wx)), l), read_const(rec, rc::inv255));
  }

  // Group g + 1 (first column c_next) is interior on the far side.
  U8_INLINE bool continues(uint64_t g, int32_t c_next) const {
    if (g + 1 >= groups) return false;
    const int32_t e = x_centre ? 0 : 1;
    const int32_t c3 = wrap_add(c_next, wrap_mul(3, dx));
    return dx > 0 ? wrap_add(c3, e) < W : c3 >= 0;
  }

  // The loops that carry nothing from group to group: pair reads,
  // texel-pair and single-texel loops, and every centre form.
  template <class Group>
  U8_INLINE SegmentEnd walk(uint64_t g, int32_t c, const uint8_t* a, Group group) const {
    const int32_t group_bytes = wrap_mul(16, dx), group_cols = wrap_mul(4, dx);
    for (;;) {
      emit(g, group(a));
      const int32_t c_next = wrap_add(c, group_cols);
      if (!continues(g, c_next)) return {g + 1, c_next};
      ++g;
      c = c_next;
      a = byte_offset(a, group_bytes);
    }
  }

  U8_INLINE SegmentEnd run(uint64_t gs, int32_t cs, const uint8_t* a) const {
    const QuadDecoder<L> dec(rec);
    if (dx == 2 || dx == -2) {
      if (dx == 2) {
        if (!x_centre)
          return walk(gs, cs, a, [&](const uint8_t* p) {
            const I4 lo = load_span(p), hi = load_span_halves(p + 16);
            return blend_bytes(dec, even_words(lo, hi), odd_words(lo, hi));
          });
        return walk(gs, cs, a, [&](const uint8_t* p) {
          const I4 lo = load_span(p), hi = load_pairs(p + 12, p + 20);
          return dec.decode(pick_words<0, 2, 1, 3>(lo, hi));  // c, c+2 | c+4, c+6
        });
      }
      if (!x_centre)
        return walk(gs, cs, a, [&](const uint8_t* p) {
          const I4 hi = load_span(p - 8), lo = load_span_halves(p - 24);
          // lo: c-6 .. c-3, hi: c-2 .. c+1; pixel p takes c-2p and c-2p+1.
          return blend_bytes(dec, pick_words<2, 0, 2, 0>(hi, lo), pick_words<3, 1, 3, 1>(hi, lo));
        });
      return walk(gs, cs, a, [&](const uint8_t* p) {
        const I4 hi = load_span(p - 12), lo = load_span_halves(p - 24);
        // hi: c-3 .. c, lo: c-6 .. c-3; pixel p takes c-2p.
        return dec.decode(pick_words<3, 1, 2, 0>(hi, lo));
      });
    }
    if (dx == 1 || dx == -1) {
      if (x_centre) {
        if (dx == 1) return walk(gs, cs, a, [&](const uint8_t* p) { return dec.decode(load_span(p)); });
        return walk(gs, cs, a, [&](const uint8_t* p) { return dec.decode(reverse_words(load_span(p - 12))); });
      }
      if constexpr (L == Layout::Pixel) return sliding_plain(dec, gs, cs, a);
      else return dx == 1 ? sliding_planar_forward(dec, gs, cs, a) : sliding_planar_backward(dec, gs, cs, a);
    }
    const int32_t step = wrap_mul(4, dx);
    const int32_t s1 = step, s2 = wrap_mul(2, step), s3 = wrap_mul(3, step);
    if (!x_centre)
      return walk(gs, cs, a, [&](const uint8_t* p) {
        // L0 R0 L1 R1 | L2 R2 L3 R3
        const I4 lo = load_pairs(p, byte_offset(p, s1)), hi = load_pairs(byte_offset(p, s2), byte_offset(p, s3));
        return blend_bytes(dec, even_words(lo, hi), odd_words(lo, hi));
      });
    return walk(gs, cs, a, [&](const uint8_t* p) {
      return dec.decode(join_words(load_word(p), load_word(byte_offset(p, s1)), load_word(byte_offset(p, s2)),
                                   load_word(byte_offset(p, s3))));
    });
  }

  // Plain sliding window: one texel carried from group to group (forward:
  // pixel 0's left texel, backward: its right texel), converted once, the
  // first one of the pass with the host's inv255.
  U8_INLINE SegmentEnd sliding_plain(const QuadDecoder<L>& dec, uint64_t g, int32_t c, const uint8_t* a) const {
    const bool fwd = dx > 0;
    const uint8_t* first = fwd ? a : a + 4;
    I4 carried = load_word(first);
    const F4 first_value = texel_to_float(load_texel(first), read_const(rec, rc::inv255));
    bool first_group = true;
    for (;;) {
      I4 lw, rw;
      if (fwd) {
        rw = load_span(a + 4);  // c+1 .. c+4
        lw = shift_in_low(rw, carried);
        carried = top_word(rw);
      } else {
        lw = reverse_words(load_span_halves(a - 12));  // c, c-1, c-2, c-3
        rw = shift_in_low(lw, carried);              // c+1, c, c-1, c-2
        carried = top_word(lw);
      }
      Quad l = dec.decode(lw), r = dec.decode(rw);
      if (first_group) {
        if (fwd) l = quad_of(first_value, quarter<1>(l), quarter<2>(l), quarter<3>(l));
        else r = quad_of(first_value, quarter<1>(r), quarter<2>(r), quarter<3>(r));
        first_group = false;
      }
      emit(g, blend_converted(l, r));
      const int32_t c_next = wrap_add(c, fwd ? 4 : -4);
      if (!continues(g, c_next)) return {g + 1, c_next};
      ++g;
      c = c_next;
      a += fwd ? 16 : -16;
    }
  }

  // The texel that stands in for column W (forward) or -1 (backward) in
  // the overhang group: the border colour, or the edge column's own texel.
  U8_INLINE I4 substitute(I4 edge_texel) const {
    if constexpr (EdgeSubstitute) return edge_texel;
    else return zero_i();
  }

  // Transposed sliding window, forward: the left texels c .. c+3 of the
  // group about to be computed are carried, and the texels read ahead for
  // the next group also complete this one's right texels. It may finish an
  // overhang group (c_g + 4 = W) with the substitute for column W.
  U8_INLINE SegmentEnd sliding_planar_forward(const QuadDecoder<L>& dec, uint64_t h, int32_t c,
                                              const uint8_t* a) const {
    I4 lw = load_span(a);
    Quad l = dec.decode(lw);
    auto group = [&](uint64_t g, I4 left_words, const Quad& left, I4 next_word) {
      emit(g, blend_converted(left, dec.decode(shift_in_high(left_words, next_word))));
    };
    while (h + 2 < groups && wrap_add(c, 12) <= W) {
      const I4 n1 = load_span(a + 16);
      const Quad l1 = dec.decode(n1);
      group(h, lw, l, n1);
      const I4 n2 = load_span_halves(a + 32);
      group(h + 1, n1, l1, n2);
      lw = n2;
      l = dec.decode(n2);
      h += 2;
      c = wrap_add(c, 8);
      a += 32;
    }
    if (h + 1 < groups && wrap_add(c, 8) <= W) {
      const I4 n1 = load_span(a + 16);
      group(h, lw, l, n1);
      const I4 last = wrap_add(c, 8) < W ? load_word(a + 32) : substitute(top_word(n1));
      group(h + 1, n1, dec.decode(n1), last);
      return {h + 2, wrap_add(c, 8)};
    }
    const I4 last = wrap_add(c, 4) < W ? load_word(a + 16) : substitute(top_word(lw));
    group(h, lw, l, last);
    return {h + 1, wrap_add(c, 4)};
  }

  // Transposed sliding window, backward: the right texels c+1, c, c-1, c-2
  // of pixels 0..3 are carried; an overhang group (c_g = 2) is finished with
  // the substitute for column -1 only where the two-group steps end on it.
  U8_INLINE SegmentEnd sliding_planar_backward(const QuadDecoder<L>& dec, uint64_t h, int32_t c,
                                               const uint8_t* a) const {
    // The texels at p + 4, p, p - 4, p - 8 (two 8-byte loads), in that order.
    auto right_words = [](const uint8_t* p) { return reverse_words(load_span_halves(p - 8)); };
    I4 rw = right_words(a);  // c+1, c, c-1, c-2
    Quad r = dec.decode(rw);
    auto group = [&](uint64_t g, I4 rwords, const Quad& right, I4 next_word) {
      emit(g, blend_converted(dec.decode(shift_in_high(rwords, next_word)), right));
    };
    while (h + 2 < groups && wrap_add(c, -10) >= 0) {
      const I4 n1 = right_words(a - 16);  // c-3 .. c-6
      const Quad r1 = dec.decode(n1);
      group(h, rw, r, n1);
      const I4 n2 = right_words(a - 32);  // c-7 .. c-10
      group(h + 1, n1, r1, n2);
      rw = n2;
      r = dec.decode(n2);
      h += 2;
      c = wrap_add(c, -8);
      a -= 32;
    }
    if (h + 1 < groups && wrap_add(c, -7) >= 0) {
      const I4 n1 = right_words(a - 16);
      group(h, rw, r, n1);
      group(h + 1, n1, dec.decode(n1), load_word(a - 28));
      return {h + 2, wrap_add(c, -8)};
    }
    const I4 last = wrap_add(c, -3) >= 0 ? load_word(a - 12) : substitute(top_word(rw));
    group(h, rw, r, last);
    return {h + 1, wrap_add(c, -4)};
  }
};

// The rows of an interior segment from g_s (interior, below groups) and the
// passes over them: a clamp row outside the image is a zero top pass or a
// bottom pass toward zero; a clamp_edge row is clamped to the image, and a
// clamped row is read alone. Returns the end of the last pass that ran.
template <Layout L, bool ClampEdge>
U8_INLINE SegmentEnd horizontal_interior(const ImageRecord* rec, const RowOutput<L>& out, uint64_t gs, int32_t cs, uint64_t groups,
                                         int32_t dx, bool x_centre, bool y_centre, int32_t top, int32_t bottom, F4 wx,
                                         F4 wy) {
  const int32_t W = wrap_add(rec->maxIndex[0], 1);
  const int32_t max_y = rec->maxIndex[1];
  HorizontalPass<L, ClampEdge> pass{rec, out, groups, W, dx, x_centre, wx, false, wy};
  auto row_at = [&](int32_t row) { return texel_address(rec, cs, row); };
  bool two_rows = !y_centre;
  if constexpr (ClampEdge) {
    if (top < 0) {
      top = 0;
      two_rows = false;
    } else if (top >= max_y) {
      top = max_y;
      two_rows = false;
    }
  }
  const auto inside = [&](int32_t row) { return row >= 0 && row <= max_y; };
  SegmentEnd end;
  if (ClampEdge || inside(top)) {
    end = pass.run(gs, cs, row_at(top));
  } else {
    // Zero top pass: one group further than the interior test, so that it
    // covers every group a bottom pass can take, an overhang group included.
    const int32_t e = x_centre ? 0 : 1, span = wrap_mul(3, dx), step = wrap_mul(4, dx);
    const Quad z = opaque_zero_quad();
    uint64_t g = gs;
    int32_t c = cs;
    for (;;) {
      out.store(g, z);
      ++g;
      c = wrap_add(c, step);
      if (g >= groups) break;
      if (dx > 0 ? wrap_add(wrap_add(c, span), e) > W : wrap_add(c, span) < -2) break;
    }
    end = {g, c};
  }
  if (!two_rows) return end;
  pass.bottom = true;
  if (ClampEdge || inside(bottom)) return pass.run(gs, cs, row_at(bottom));
  // Bottom row outside: toward the border colour, t - wy * t, on the
  // interior groups only (an overhang group is left to the leaving group).
  const Quad w = splat_quad(wy);
  uint64_t g = gs;
  int32_t c = cs;
  for (;;) {
    const Quad t = out.load(g);
    out.store(g, sub(t, mul(w, t)));
    const int32_t c_next = wrap_add(c, wrap_mul(4, dx));
    if (!pass.continues(g, c_next)) return {g + 1, c_next};
    ++g;
    c = c_next;
  }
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
      const SegmentEnd end = horizontal_interior<L, kEdgeMode>(run.record, out, g, c, groups, dx, run.x_centre,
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
