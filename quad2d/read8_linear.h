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
// The pair span blends x on the byte values before scaling: a call in
// which a half takes it runs the two four-pixel reads instead.
#pragma once

#include "pixel/quad8.h"
#include "quad2d/read4.h"
#include "quad2d/read8.h"

namespace u8 {
namespace U8_NS {

struct Footprints8 {
  LinearSplitOf<8> x, y;
};

// The linear rule on one axis (0 = x, 1 = y) of all eight pixels.
template <int S, int Axis>
U8_INLINE LinearSplitOf<8> axis_split8(const ImageRecord* r, F8 c) {
  return linear_split<address_mode(S), normalized(S), SplitFloor::Int32>(
      c, twice(broadcast<Axis>(load_size(r))), twice(broadcast<Axis>(load_max_index(r))));
}

// The footprints of half H, as its four-pixel read holds them.
template <int H>
U8_INLINE QuadFootprints half_footprints(const Footprints8& q) {
  QuadFootprints h;
  h.x = {half<H>(q.x.i0), half<H>(q.x.i1), half<H>(q.x.w)};
  h.y = {half<H>(q.y.i0), half<H>(q.y.i1), half<H>(q.y.w)};
  h.single_x = single_texel_lanes(h.x) == 0xF;
  h.single_y = single_texel_lanes(h.y) == 0xF;
  return h;
}

enum class Plan4 { BorderGather, Gather, Span, PairSpan };

// One half's fetch: its footprints, the path of its four-pixel read and, on
// a span, its rows.
struct HalfFetch {
  QuadFootprints q;
  Plan4 plan;
  SpanRows rows;
};

// The plan of read4_2d_linear, first match wins.
template <int S>
U8_INLINE HalfFetch half_fetch(const ImageRecord* r, const QuadFootprints& q) {
  HalfFetch h{q, Plan4::Gather, {nullptr, nullptr}};
  if constexpr (address_mode(S) == kClamp) {
    if (any_border_texel(q)) {
      h.plan = Plan4::BorderGather;
      return h;
    }
  }
  if (!shares_rows(q)) return h;
  const I4 lanes = read_const_i(r, rc::laneIndex);
  h.rows = span_rows(r, q);
  if (is_contiguous_span(q, lanes)) h.plan = Plan4::Span;
  else if (is_pair_span(q, lanes)) h.plan = Plan4::PairSpan;
  return h;
}

// The same plan, asking only whether it is the contiguous span.
template <int S>
U8_INLINE bool takes_span(const ImageRecord* r, const QuadFootprints& q) {
  if constexpr (address_mode(S) == kClamp) {
    if (any_border_texel(q)) return false;
  }
  return shares_rows(q) && is_contiguous_span(q, read_const_i(r, rc::laneIndex));
}

// Corner c of a half on a contiguous span, and by the path P of its plan.
U8_INLINE I4 span_words(const SpanRows& rows, Corner c) {
  const uint8_t* p = is_bottom(c) ? rows.bottom : rows.top;
  return is_right(c) ? load_span_halves(p + 4) : load_span(p);
}
template <Plan4 P>
U8_INLINE I4 corner_words(const ImageRecord* r, const HalfFetch& h, Corner c) {
  if constexpr (P == Plan4::Span) return span_words(h.rows, c);
  else return gather_corner(r, h.q, c, P == Plan4::BorderGather);
}

struct Words8 {
  I4 w0, w1;  // pixels 0-3, pixels 4-7
};

// The blends of both halves and the block. fetch(c, load0, load1) gives
// corner c's words of the two halves, loading a half's only where asked (a
// half not asked for is never used). A half fetches top-right unless all
// its pixels are single on x, bottom-left unless all are single on y,
// bottom-right unless either: what its four-pixel read fetches.
template <Layout L, class Fetch>
U8_INLINE void blend8_store(float* block, const Footprints8& q, const QuadFootprints& q0, const QuadFootprints& q1,
                            Fetch&& fetch) {
  auto decoded = [&](Corner c, bool load0, bool load1) U8_LAMBDA_INLINE {
    const Words8 w = fetch(c, load0, load1);
    return decode8(w.w0, w.w1);
  };
  const bool x0 = !q0.single_x, x1 = !q1.single_x, y0 = !q0.single_y, y1 = !q1.single_y;
  Planes8 top = decoded(kTopLeft, true, true);
  if (x0 || x1) top = lerp8_halves(top, decoded(kTopRight, x0, x1), q.x.w, x0, x1);
  if (y0 || y1) {
    Planes8 bottom = decoded(kBottomLeft, y0, y1);
    const bool xy0 = x0 && y0, xy1 = x1 && y1;
    if (xy0 || xy1) bottom = lerp8_halves(bottom, decoded(kBottomRight, xy0, xy1), q.x.w, x0, x1);
    top = lerp8_halves(top, bottom, q.y.w, y0, y1);
  }
  store_planes8<L>(block, top);
}

// The halves on paths P0 and P1.
template <Layout L, Plan4 P0, Plan4 P1>
U8_INLINE void read8_on(float* block, const ImageRecord* r, const Footprints8& q, const HalfFetch& h0,
                        const HalfFetch& h1) {
  blend8_store<L>(block, q, h0.q, h1.q, [&](Corner c, bool load0, bool load1) U8_LAMBDA_INLINE {
    return Words8{load0 ? corner_words<P0>(r, h0, c) : zero_i(), load1 ? corner_words<P1>(r, h1, c) : zero_i()};
  });
}
template <Layout L, Plan4 P0>
U8_INLINE void read8_then(float* block, const ImageRecord* r, const Footprints8& q, const HalfFetch& h0,
                          const HalfFetch& h1) {
  switch (h1.plan) {
    case Plan4::BorderGather: return read8_on<L, P0, Plan4::BorderGather>(block, r, q, h0, h1);
    case Plan4::Span: return read8_on<L, P0, Plan4::Span>(block, r, q, h0, h1);
    default: return read8_on<L, P0, Plan4::Gather>(block, r, q, h0, h1);
  }
}

// Every call in which a half does not take the contiguous span, kept out
// of line like the four-pixel gathers: their address work would crowd the
// span kernel's registers.
template <int S, Layout L>
__attribute__((noinline)) void read8_gathered(float* block, const ImageRecord* r, const Footprints8& q, F8 x, F8 y) {
  const HalfFetch h0 = half_fetch<S>(r, half_footprints<0>(q));
  const HalfFetch h1 = half_fetch<S>(r, half_footprints<1>(q));
  if (h0.plan == Plan4::PairSpan || h1.plan == Plan4::PairSpan) {
    read8_2d<Read4_2d<S, L>, L>(block, r, x, y);
    return;
  }
  switch (h0.plan) {
    case Plan4::BorderGather: return read8_then<L, Plan4::BorderGather>(block, r, q, h0, h1);
    case Plan4::Span: return read8_then<L, Plan4::Span>(block, r, q, h0, h1);
    default: return read8_then<L, Plan4::Gather>(block, r, q, h0, h1);
  }
}

template <int S, Layout L>
U8_INLINE float* read8_2d_linear(float* block, const ImageRecord* r, F8 x, F8 y) {
  const Footprints8 q{axis_split8<S, 0>(r, x), axis_split8<S, 1>(r, y)};
  const QuadFootprints q0 = half_footprints<0>(q), q1 = half_footprints<1>(q);
  if (takes_span<S>(r, q0) && takes_span<S>(r, q1)) {
    const SpanRows rows0 = span_rows(r, q0), rows1 = span_rows(r, q1);
    blend8_store<L>(block, q, q0, q1, [&](Corner c, bool load0, bool load1) U8_LAMBDA_INLINE {
      return Words8{load0 ? span_words(rows0, c) : zero_i(), load1 ? span_words(rows1, c) : zero_i()};
    });
  } else {
    read8_gathered<S, L>(block, r, q, x, y);
  }
  return block;
}

}  // namespace U8_NS
}  // namespace u8
