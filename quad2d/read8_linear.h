// Eight-pixel 2D linear reads of the AVX build: one kernel for the two
// four-pixel reads (pixels 0-3, pixels 4-7) that the block stands for.
//
// The linear rule runs once on all eight lanes, its float steps in 256-bit
// operations and its integer fix-ups on the two 128-bit halves. Each half
// then makes the fetch plan of its four-pixel read from its own lanes and
// loads exactly what that read loads; the texels of both halves are decoded
// into eight-pixel planes and each blend runs once per plane. Where one
// half's read skips a blend (all its pixels single-texel on the axis) and
// the other's does not, the skipping half keeps its unblended planes, so
// every half has the bits of its four-pixel read.
//
// The plans most calls take, both halves on the contiguous span, both
// gathering, or one of each, are recognised on all eight lanes at once
// (plan8). The span call in which every half blends runs inline, and so,
// in the row reads, do two gathers whose pixels all step to the next
// column and row; the other calls run out of line with the footprints in
// registers. A gathered half whose pixels all step to the next column and
// row loads from one pointer per pixel (NextStepTexels), the same
// addresses with less address work.
//
// The pair span blends x on the byte values before scaling: a call in
// which a half takes it runs the two four-pixel reads instead.
#pragma once

#include "pixel/quad8.h"
#include "quad2d/read4.h"

namespace u8 {
namespace U8_NS {

struct Footprints8 {
  LinearSplitOf<8> x, y;
};

// The linear rule on one axis (0 = x, 1 = y) of all eight pixels.
template <int S, int Axis>
U8_INLINE LinearSplitOf<8> axis_split8(const ImageRecord* r, F8 c) {
  return linear_split<address_mode(S), normalized(S), SplitFloor::Int32, 8>(
      c, size8<Axis>(r), twice(broadcast<Axis>(load_max_index(r))));
}

// The footprints of half H, as its four-pixel read holds them.
template <int H>
U8_INLINE QuadFootprints half_footprints(const Footprints8& q) {
  QuadFootprints h;
  h.x = {half<H>(q.x.i0), half<H>(q.x.i1), half<H>(q.x.w)};
  h.y = {half<H>(q.y.i0), half<H>(q.y.i1), half<H>(q.y.w)};
  h.single_x_lanes = single_texel_lanes(h.x);
  h.single_y_lanes = single_texel_lanes(h.y);
  return h;
}

// Where a half on path P takes its corners from, set up once per half
// (A: the sampler's address mode, which decides how a span finds its rows).
// A span: its two rows. A gather: as the four-pixel gather forms them, the
// row starts of j0 and j1 in 64-bit lanes and the columns i0, i1, one
// 4-byte load per texel at its row start plus 4 i; the border gather skips
// the lanes with a border index.
template <Plan4 P, int A>
struct HalfSource {
  WideLanes top, bottom;
  IntLanes left, right;
  U8_INLINE HalfSource(const QuadFootprints& q, const GatherRows& rows)
      : top(rows.of(q.y.i0)), bottom(rows.of(q.y.i1)), left(q.x.i0), right(q.x.i1) {}
  U8_INLINE HalfSource(const ImageRecord* r, const QuadFootprints& q) : HalfSource(q, GatherRows(r)) {}
  U8_INLINE I4 words(const QuadFootprints& q, Corner c) const {
    const int skip = P == Plan4::BorderGather
                         ? movemask(or_i(is_right(c) ? q.x.i1 : q.x.i0, is_bottom(c) ? q.y.i1 : q.y.i0))
                         : 0;
    return gather_row(is_bottom(c) ? bottom : top, is_right(c) ? right : left, skip);
  }
};
template <int A>
struct HalfSource<Plan4::Span, A> {
  SpanRows rows;
  U8_INLINE HalfSource(const ImageRecord* r, const QuadFootprints& q) : rows(span_rows<A>(r, q)) {}
  U8_INLINE I4 words(const QuadFootprints&, Corner c) const {
    const uint8_t* p = is_bottom(c) ? rows.bottom : rows.top;
    return is_right(c) ? load_span_halves(p + 4) : load_span(p);
  }
};

// Whether a half's four-pixel read loads corner c: top-right unless all its
// pixels are single on x, bottom-left unless all are single on y,
// bottom-right unless either.
U8_INLINE bool loads_corner(const QuadFootprints& q, Corner c) {
  return (!is_right(c) || !q.single_x()) && (!is_bottom(c) || !q.single_y());
}

// The texel words of corner c of a half, loaded only where the half loads
// them; a corner not loaded is zero and never used.
template <Plan4 P, int A>
U8_INLINE I4 loaded_words(const HalfSource<P, A>& h, const QuadFootprints& q, Corner c) {
  return loads_corner(q, c) ? h.words(q, c) : zero_i();
}
// All four corners of one half.
struct HalfWords {
  I4 c[4];
};

// A gathered half in which every pixel's second column and second row are
// the next ones (i1 = i0 + 1, j1 = j0 + 1: pixels off the texel centres and
// away from the edges, as most are) loads the gather's addresses from one
// pointer per pixel, its top-left texel: the right texel 4 bytes on, the
// bottom row the pitch's low 32 bits on (the product with j0 + 1 less the
// one with j0). The pointer is the gather's row start plus 4 i0, summed in
// the 64-bit lanes the row starts are formed in, so the column never
// leaves the vector registers on its own.
U8_INLINE I4 next_step_lanes(I4 i0, I4 i1, I4 j0, I4 j1) {
  const I4 one = splat_i(1);
  return and_i(cmp_eq_i(i1, add_i(i0, one)), cmp_eq_i(j1, add_i(j0, one)));
}
U8_INLINE bool steps_to_next(const QuadFootprints& q) {
  return all_lanes(next_step_lanes(q.x.i0, q.x.i1, q.y.i0, q.y.i1));
}
struct NextStepTexels {
  WideLanes top_left;
  uint64_t pitch;
  U8_INLINE NextStepTexels(const ImageRecord* r, I4 i0, I4 j0)
      : top_left(add_wide(GatherRows(r).of(j0), widen_mul_u32(i0, splat_i(4)))),
        pitch(static_cast<uint32_t>(r->rowPitch)) {}
  template <int K>
  U8_INLINE const uint8_t* at(uint64_t offset) const {
    return reinterpret_cast<const uint8_t*>(top_left.get<K>() + offset);
  }
  U8_INLINE I4 words(Corner c) const {
    const uint64_t offset = (is_bottom(c) ? pitch : 0) + (is_right(c) ? 4 : 0);
    return load_words(at<0>(offset), at<1>(offset), at<2>(offset), at<3>(offset));
  }
};

// The four corners of a half whose pixels all step to the next column and
// row. The kernels load a half's corners before the other half's: the
// half's four pointers are then all the general registers hold.
U8_INLINE HalfWords next_step_words(const ImageRecord* r, I4 i0, I4 j0) {
  const NextStepTexels t(r, i0, j0);
  return {{t.words(kTopLeft), t.words(kTopRight), t.words(kBottomLeft), t.words(kBottomRight)}};
}

template <Plan4 P, int A>
U8_INLINE HalfWords half_words(const ImageRecord* r, const QuadFootprints& q) {
  if constexpr (P == Plan4::Gather) {
    if (steps_to_next(q)) return next_step_words(r, q.x.i0, q.y.i0);
  }
  const HalfSource<P, A> h(r, q);
  return {{loaded_words(h, q, kTopLeft), loaded_words(h, q, kTopRight), loaded_words(h, q, kBottomLeft),
           loaded_words(h, q, kBottomRight)}};
}

// Whether both halves blend on both axes: no half has all its pixels
// single-texel on x or on y (a mask of 0xF is the only one whose successor
// has bit 4).
U8_INLINE bool every_half_blends(const QuadFootprints& q0, const QuadFootprints& q1) {
  return (((q0.single_x_lanes + 1) | (q1.single_x_lanes + 1) | (q0.single_y_lanes + 1) | (q1.single_y_lanes + 1)) &
          0x10) == 0;
}

// Every corner decoded (decoded(c): corner c's planes) and every blend
// made on all eight lanes: x on both rows, then y.
template <class Decoded>
U8_INLINE Planes8 blend_corners(Decoded&& decoded, F8 wx, F8 wy) {
  const Planes8 top = lerp8(decoded(kTopLeft), decoded(kTopRight), wx);
  return lerp8(top, lerp8(decoded(kBottomLeft), decoded(kBottomRight), wx), wy);
}

// The blends of both halves; words(c) gives corner c's Words8. A half that
// is single on an axis keeps its unblended planes.
template <class Words>
U8_INLINE Planes8 blend8(const Footprints8& q, const QuadFootprints& q0, const QuadFootprints& q1, Words&& words) {
  auto decoded = [&](Corner c) U8_LAMBDA_INLINE {
    const Words8 w = words(c);
    return decode8(w.w0, w.w1);
  };
  if (every_half_blends(q0, q1)) {
    // The common case without the tests of the halves below.
    return blend_corners(decoded, q.x.w, q.y.w);
  }
  const bool x0 = !q0.single_x(), x1 = !q1.single_x(), y0 = !q0.single_y(), y1 = !q1.single_y();
  Planes8 top = decoded(kTopLeft);
  if (x0 || x1) top = lerp8_halves(top, decoded(kTopRight), q.x.w, x0, x1);
  if (!y0 && !y1) return top;
  Planes8 bottom = decoded(kBottomLeft);
  if ((x0 && y0) || (x1 && y1)) bottom = lerp8_halves(bottom, decoded(kBottomRight), q.x.w, x0, x1);
  return lerp8_halves(top, bottom, q.y.w, y0, y1);
}

// The footprints as the six 256-bit values a call passes in registers (the
// indices as their bits, the halves joined), and back.
U8_INLINE F8 bits_of(const I8& v) { return join_i(v.lo, v.hi); }
U8_INLINE Footprints8 footprints_from(F8 xi0, F8 xi1, F8 xw, F8 yi0, F8 yi1, F8 yw) {
  return {{as_i(xi0), as_i(xi1), xw}, {as_i(yi0), as_i(yi1), yw}};
}

// The halves on paths P0 and P1, out of line like the four-pixel gathers
// (their address work would crowd the span kernel's registers). Each
// half's corners are loaded first, half 0 first, then the eight-wide work:
// the address values of one half at a time are what the general registers
// hold.
template <int A, Plan4 P0, Plan4 P1>
U8_INLINE Planes8 read8_halves_on(const ImageRecord* r, F8 xi0, F8 xi1, F8 xw, F8 yi0, F8 yi1, F8 yw) {
  const Footprints8 q = footprints_from(xi0, xi1, xw, yi0, yi1, yw);
  const QuadFootprints q0 = half_footprints<0>(q), q1 = half_footprints<1>(q);
  const HalfWords w0 = half_words<P0, A>(r, q0);
  const HalfWords w1 = half_words<P1, A>(r, q1);
  return blend8(q, q0, q1, [&](Corner c) U8_LAMBDA_INLINE { return Words8{w0.c[c], w1.c[c]}; });
}
template <int A, Plan4 P0, Plan4 P1>
__attribute__((noinline)) Planes8 read8_on(const ImageRecord* r, F8 xi0, F8 xi1, F8 xw, F8 yi0, F8 yi1, F8 yw) {
  return read8_halves_on<A, P0, P1>(r, xi0, xi1, xw, yi0, yi1, yw);
}
// Both halves gathered, stored in layout L at block: what an entry whose
// halves both gather reaches with a tail call.
template <int A, Layout L>
__attribute__((noinline)) float* read8_gathers_block(float* block, const ImageRecord* r, F8 xi0, F8 xi1, F8 xw,
                                                     F8 yi0, F8 yi1, F8 yw) {
  store_planes8<L>(block, read8_halves_on<A, Plan4::Gather, Plan4::Gather>(r, xi0, xi1, xw, yi0, yi1, yw));
  return block;
}
// Both halves gathering with every pixel stepping to the next column and
// row: every corner is loaded and every blend made, corner by corner, from
// the top-left texel pointers. Apart from the general two-gather kernel,
// so that its frame and spills stay out: inline in the row reads, which
// take it for most groups of a sloped run, and a stored block of its own
// for the entries.
U8_INLINE bool steps_to_next(const Footprints8& q) {
  return all_lanes(and_i(next_step_lanes(q.x.i0.lo, q.x.i1.lo, q.y.i0.lo, q.y.i1.lo),
                         next_step_lanes(q.x.i0.hi, q.x.i1.hi, q.y.i0.hi, q.y.i1.hi)));
}
U8_INLINE Planes8 next_step_gathers(const ImageRecord* r, F8 xi0, F8 xw, F8 yi0, F8 yw) {
  const I8 i0 = as_i(xi0), j0 = as_i(yi0);
  const HalfWords w0 = next_step_words(r, i0.lo, j0.lo);
  const HalfWords w1 = next_step_words(r, i0.hi, j0.hi);
  auto decoded = [&](Corner c) U8_LAMBDA_INLINE { return decode8(w0.c[c], w1.c[c]); };
  return blend_corners(decoded, xw, yw);
}
template <Layout L>
__attribute__((noinline)) float* read8_next_step_gathers_block(float* block, const ImageRecord* r, F8 xi0, F8 xw,
                                                               F8 yi0, F8 yw) {
  store_planes8<L>(block, next_step_gathers(r, xi0, xw, yi0, yw));
  return block;
}

template <int A, Plan4 P0>
U8_INLINE Planes8 read8_then(const ImageRecord* r, F8 xi0, F8 xi1, F8 xw, F8 yi0, F8 yi1, F8 yw, Plan4 p1) {
  switch (p1) {
    case Plan4::BorderGather: return read8_on<A, P0, Plan4::BorderGather>(r, xi0, xi1, xw, yi0, yi1, yw);
    case Plan4::Span: return read8_on<A, P0, Plan4::Span>(r, xi0, xi1, xw, yi0, yi1, yw);
    default: return read8_on<A, P0, Plan4::Gather>(r, xi0, xi1, xw, yi0, yi1, yw);
  }
}

// A call in which a half takes the pair span: the two four-pixel reads. The
// planes do not depend on the layout, so the planar reads stand in.
template <int S>
__attribute__((noinline)) Planes8 read8_by_halves(const ImageRecord* r, F8 x, F8 y) {
  using Read4 = Read4_2d<S, Layout::Planar>;
  return planes_of(Read4::read(r, half<0>(x), half<0>(y)), Read4::read(r, half<1>(x), half<1>(y)));
}

// Every call in which a half does not take the contiguous span: the plan of
// each half, then the paths they give.
template <int S>
U8_INLINE Planes8 read8_planned(const ImageRecord* r, F8 xi0, F8 xi1, F8 xw, F8 yi0, F8 yi1, F8 yw, F8 x, F8 y) {
  constexpr int A = address_mode(S);
  const Footprints8 q = footprints_from(xi0, xi1, xw, yi0, yi1, yw);
  const Plan4 p0 = plan4<S>(r, half_footprints<0>(q)), p1 = plan4<S>(r, half_footprints<1>(q));
  if (p0 == Plan4::PairSpan || p1 == Plan4::PairSpan) return read8_by_halves<S>(r, x, y);
  switch (p0) {
    case Plan4::BorderGather: return read8_then<A, Plan4::BorderGather>(r, xi0, xi1, xw, yi0, yi1, yw, p1);
    case Plan4::Span: return read8_then<A, Plan4::Span>(r, xi0, xi1, xw, yi0, yi1, yw, p1);
    default: return read8_then<A, Plan4::Gather>(r, xi0, xi1, xw, yi0, yi1, yw, p1);
  }
}
// read8_planned out of line, for the row reads (the planes) and for the
// entries (the stored block, which an entry reaches with a tail call and so
// keeps no frame of its own for these calls).
template <int S>
__attribute__((noinline)) Planes8 read8_planned_planes(const ImageRecord* r, F8 xi0, F8 xi1, F8 xw, F8 yi0, F8 yi1,
                                                       F8 yw, F8 x, F8 y) {
  return read8_planned<S>(r, xi0, xi1, xw, yi0, yi1, yw, x, y);
}
template <int S, Layout L>
__attribute__((noinline)) float* read8_planned_block(float* block, const ImageRecord* r, F8 xi0, F8 xi1, F8 xw, F8 yi0,
                                                     F8 yi1, F8 yw, F8 x, F8 y) {
  store_planes8<L>(block, read8_planned<S>(r, xi0, xi1, xw, yi0, yi1, yw, x, y));
  return block;
}

// The plans of both halves where one call can answer for both: Spans when
// plan4 gives the contiguous span for each half, Gathers when it gives the
// gather for each, SpanGather when it gives the span for pixels 0-3 and
// the gather for pixels 4-7, GatherSpan the other way round, Halves
// otherwise (each half's plan is then made on its own). All but Halves
// need no border texel in either half (clamp); then a half gathers when its
// rows are not shared, and takes the span when its rows are shared and its
// columns run up by one from its pixel 0. A half with shared rows off the
// span takes the gather or the pair span: Halves, except with Mixed (the
// row reads, whose runs mix the two group after group) beside a span half,
// where SpanGather (GatherSpan) stands for both and read8_span_and_gather
// tells them apart. The tests run on both halves at once.
enum class Plan8 { Spans, Gathers, SpanGather, GatherSpan, Halves };

template <int S, bool Mixed>
U8_INLINE Plan8 plan8(const ImageRecord* r, const Footprints8& q) {
  if constexpr (address_mode(S) == kClamp) {
    const I8 any = or_i(or_i(q.x.i0, q.x.i1), or_i(q.y.i0, q.y.i1));
    if (movemask(or_i(any.lo, any.hi)) != 0) return Plan8::Halves;
  }
  const int shared = lanes_as_lane0_mask(q.y.i0, q.y.i1);
  if (shared == 0) return Plan8::Gathers;
  const I8 lanes = twice(read_const_i(r, rc::laneIndex));
  const I8 left = sub_i(q.x.i0, lanes), right = sub_i(q.x.i1, lanes);
  if (shared == 3) {
    if (!Mixed) return lanes_as_lane0(left, right) ? Plan8::Spans : Plan8::Halves;
    const int spans = lanes_as_lane0_mask(left, right);
    if (spans == 3) return Plan8::Spans;
    if (spans == 0) return Plan8::Halves;
    return spans == 1 ? Plan8::SpanGather : Plan8::GatherSpan;
  }
  if ((lanes_as_lane0_mask(left, right) & shared) == 0) return Plan8::Halves;
  return shared == 1 ? Plan8::SpanGather : Plan8::GatherSpan;
}

// A SpanGather or GatherSpan call: the half off the span gathers unless it
// shares its rows and is a pair span, which its four-pixel read takes; the
// call then goes as the two four-pixel reads.
//
// The most common of them skips the per-half tests: the gathering half's
// pixels all step to the next column and row (so none is single on an
// axis) and the span half blends on both axes; every corner is loaded and
// each blend made once, corner by corner, as for two next-step gathers.
template <int S, Plan4 P0, Plan4 P1>
__attribute__((noinline)) Planes8 read8_span_and_gather(const ImageRecord* r, F8 xi0, F8 xi1, F8 xw, F8 yi0, F8 yi1,
                                                        F8 yw, F8 x, F8 y) {
  constexpr int G = P0 == Plan4::Gather ? 0 : 1;
  const Footprints8 q = footprints_from(xi0, xi1, xw, yi0, yi1, yw);
  const QuadFootprints g = half_footprints<G>(q), sp = half_footprints<1 - G>(q);
  if (shares_rows(g) && is_pair_span(g, read_const_i(r, rc::laneIndex))) return read8_by_halves<S>(r, x, y);
  if (steps_to_next(g) && !sp.single_x() && !sp.single_y()) {
    const HalfWords gathered = next_step_words(r, g.x.i0, g.y.i0);
    const HalfSource<Plan4::Span, address_mode(S)> span(r, sp);
    auto decoded = [&](Corner c) U8_LAMBDA_INLINE {
      const I4 spanned = held(span.words(sp, c));
      return G == 0 ? decode8(gathered.c[c], spanned) : decode8(spanned, gathered.c[c]);
    };
    return blend_corners(decoded, xw, yw);
  }
  return read8_on<address_mode(S), P0, P1>(r, xi0, xi1, xw, yi0, yi1, yw);
}

// The common call: both halves on the contiguous span, every blend made in
// both, so no corner is skipped and each blend is one eight-wide blend.
// Corner by corner: two spans need no address work to keep.
template <int S>
U8_INLINE Planes8 read8_blended_spans(const ImageRecord* r, const Footprints8& q, const QuadFootprints& q0,
                                      const QuadFootprints& q1) {
  const HalfSource<Plan4::Span, address_mode(S)> h0(r, q0), h1(r, q1);
  auto decoded = [&](Corner c) U8_LAMBDA_INLINE { return decode8(held(h0.words(q0, c)), held(h1.words(q1, c))); };
  return blend_corners(decoded, q.x.w, q.y.w);
}

// every_half_blends for a call whose halves both take the contiguous span:
// there each half's rows are one pair and its columns run up by one from
// its pixel 0, so i1 - i0 and j1 - j0 are one value per half, and a half
// is single on an axis in all its pixels or in none. Lane 0 of each half
// tells.
U8_INLINE bool spans_blend_everywhere(const Footprints8& q) {
  const I4 lo = or_i(cmp_eq_i(q.x.i0.lo, q.x.i1.lo), cmp_eq_i(q.y.i0.lo, q.y.i1.lo));
  const I4 hi = or_i(cmp_eq_i(q.x.i0.hi, q.x.i1.hi), cmp_eq_i(q.y.i0.hi, q.y.i1.hi));
  return (movemask(or_i(lo, hi)) & 1) == 0;
}

template <int S>
U8_INLINE Footprints8 footprints8(const ImageRecord* r, F8 x, F8 y) {
  return {axis_split8<S, 0>(r, x), axis_split8<S, 1>(r, y)};
}

// The planes of the eight pixels at (x, y), as the row reads take them:
// the blended spans and the next-step gathers inline, the other gathers
// and the calls of one span and one gathering half out of line, every
// other call planned half by half out of line.
template <int S>
U8_INLINE Planes8 read8_2d_linear(const ImageRecord* r, F8 x, F8 y) {
  const Footprints8 q = footprints8<S>(r, x, y);
  const Plan8 plan = plan8<S, true>(r, q);
  if (plan == Plan8::Spans && spans_blend_everywhere(q))
    return read8_blended_spans<S>(r, q, half_footprints<0>(q), half_footprints<1>(q));
  constexpr int A = address_mode(S);
  if (plan == Plan8::Gathers) {
    if (steps_to_next(q)) return next_step_gathers(r, bits_of(q.x.i0), q.x.w, bits_of(q.y.i0), q.y.w);
    return read8_on<A, Plan4::Gather, Plan4::Gather>(r, bits_of(q.x.i0), bits_of(q.x.i1), q.x.w, bits_of(q.y.i0),
                                                     bits_of(q.y.i1), q.y.w);
  }
  if (plan == Plan8::SpanGather)
    return read8_span_and_gather<S, Plan4::Span, Plan4::Gather>(r, bits_of(q.x.i0), bits_of(q.x.i1), q.x.w,
                                                                bits_of(q.y.i0), bits_of(q.y.i1), q.y.w, x, y);
  if (plan == Plan8::GatherSpan)
    return read8_span_and_gather<S, Plan4::Gather, Plan4::Span>(r, bits_of(q.x.i0), bits_of(q.x.i1), q.x.w,
                                                                bits_of(q.y.i0), bits_of(q.y.i1), q.y.w, x, y);
  return read8_planned_planes<S>(r, bits_of(q.x.i0), bits_of(q.x.i1), q.x.w, bits_of(q.y.i0), bits_of(q.y.i1), q.y.w,
                                 x, y);
}
// The same stored in layout L at block. A call of one span half and one
// gathering half goes through the per-half planner here: an entry's eight
// pixels rarely mix the two, where a row run mixes them group after group.
template <int S, Layout L>
U8_INLINE float* read8_2d_linear_block(float* block, const ImageRecord* r, F8 x, F8 y) {
  const Footprints8 q = footprints8<S>(r, x, y);
  const Plan8 plan = plan8<S, false>(r, q);
  if (plan == Plan8::Spans && spans_blend_everywhere(q)) {
    store_planes8<L>(block, read8_blended_spans<S>(r, q, half_footprints<0>(q), half_footprints<1>(q)));
    return block;
  }
  if (plan == Plan8::Gathers) {
    if (steps_to_next(q))
      return read8_next_step_gathers_block<L>(block, r, bits_of(q.x.i0), q.x.w, bits_of(q.y.i0), q.y.w);
    return read8_gathers_block<address_mode(S), L>(block, r, bits_of(q.x.i0), bits_of(q.x.i1), q.x.w,
                                                   bits_of(q.y.i0), bits_of(q.y.i1), q.y.w);
  }
  return read8_planned_block<S, L>(block, r, bits_of(q.x.i0), bits_of(q.x.i1), q.x.w, bits_of(q.y.i0),
                                   bits_of(q.y.i1), q.y.w, x, y);
}

}  // namespace U8_NS
}  // namespace u8
