// Four-pixel 2D linear reads: the linear rule on the x and y lanes of four
// pixels at once, then one fetch plan for the call, made from lane masks.
//
// The plan, first match wins:
//  1. border gather (clamp only): some texel of some footprint lies outside
//     the image. Each corner is gathered lane by lane; a lane whose column
//     or row is a border index loads nothing and reads as zero bytes.
//  2. gather: the pixels do not share their row pair.
//  3. contiguous span: columns i0, i1 both run up by one from pixel 0. Per
//     row 16 bytes for the left texels, and the 16 bytes one texel later
//     (two 8-byte loads) for the right ones when some pixel needs them; of
//     those only the last texel is new, the others are the left texels of
//     the next pixels, decoded once.
//  4. pair span: every pixel between the texels 2k, 2k + 1 of an 8-texel
//     run (2:1 minification). 32 bytes per row; x is blended on the byte
//     values and scaled once, with the host's inv255, so this path can
//     differ from the others in the last bit: which path a call takes is
//     part of its result.
//  5. gather.
// On every path the second column (row) is fetched and blended only when
// some pixel has two different indices on that axis; a pixel that is
// single-texel in a call that blends blends its texel with itself, which
// returns it unchanged for a finite weight and NaN for a NaN one (a clamp
// pixel at infinity: +0.0 or the default NaN depending on the others).
//
// Every path but the pair span scales each texel first (the 1/255 of the
// decoder) and blends x, then y. The span tests take the lane numbers from
// the host's laneIndex; a span reads exactly the texels from pixel 0's first
// to pixel 3's last, all inside the image, because the rule leaves every
// index of a non-border call in 0 .. M (its guards included).
//
// Written once over the vector layer: the AVX build changes only what
// Quad holds and how its lanes are computed. Each read is compiled for its
// sampler: what an address mode cannot produce (a wrapped row pair outside
// clamp_repeat, a border texel outside clamp) is not tested for. The
// gathers form their addresses in vector registers (see gather_rows).
//
// read4_2d_linear<S, L> returns the Quad to the library's own callers;
// read4_2d_linear<S, L, InResultRegisters> is the entry itself.
//
// The gathers (gather_quad, gather_entry) are one out-of-line function per
// layout and border flag, choosing the fetch of one four-pixel half from the
// footprints they are given in registers; a caller with footprints of its
// own calls gathered<L, Border>(r, q).
#pragma once

#include "pixel/linear.h"
#include "pixel/quad_entry.h"
#include "quad2d/read4_nearest.h"

namespace u8 {
namespace U8_NS {

// Column pairs (x) and row pairs (y) of the four pixels after the fix-up,
// with their weights; and the pixels single-texel on each axis (bit k for
// pixel k), kept as lane bits so that a gather takes them as they are.
struct QuadFootprints {
  LinearSplit x, y;
  int single_x_lanes, single_y_lanes;
  U8_INLINE bool single_x() const { return single_x_lanes == 0xF; }  // every pixel
  U8_INLINE bool single_y() const { return single_y_lanes == 0xF; }
};

template <int S>
U8_INLINE QuadFootprints linear_footprints(const ImageRecord* r, F4 x, F4 y) {
  constexpr int A = address_mode(S);
  constexpr bool N = normalized(S);
  const F4 size = load_size(r);
  const I4 max_index = load_max_index(r);
  QuadFootprints q;
  q.x = linear_split<A, N, SplitFloor::Int32>(x, broadcast<0>(size), broadcast<0>(max_index));
  q.y = linear_split<A, N, SplitFloor::Int32>(y, broadcast<1>(size), broadcast<1>(max_index));
  q.single_x_lanes = single_texel_lanes(q.x);
  q.single_y_lanes = single_texel_lanes(q.y);
  return q;
}

// clamp: some index of the sixteen is negative, i.e. marks a border texel.
U8_INLINE bool any_border_texel(const QuadFootprints& q) {
  return movemask(or_i(or_i(q.x.i0, q.x.i1), or_i(q.y.i0, q.y.i1))) != 0;
}

U8_INLINE bool all_lanes(I4 m) { return movemask(m) == 0xF; }
U8_INLINE I4 same_as_lane0(I4 v) { return cmp_eq_i(v, broadcast<0>(v)); }

U8_INLINE bool shares_rows(const QuadFootprints& q) { return lanes_as_lane0(q.y.i0, q.y.i1); }
// i0[k] - lane[k] and i1[k] - lane[k] the same in every lane (wrapping).
U8_INLINE bool is_contiguous_span(const QuadFootprints& q, I4 lanes) {
  return lanes_as_lane0(sub_i(q.x.i0, lanes), sub_i(q.x.i1, lanes));
}
// (i0[k] - lane[k]) - lane[k] and the same of i1 constant, i1 = i0 + 1.
U8_INLINE bool is_pair_span(const QuadFootprints& q, I4 lanes) {
  const I4 left = sub_i(sub_i(q.x.i0, lanes), lanes), right = sub_i(sub_i(q.x.i1, lanes), lanes);
  const I4 adjacent = cmp_eq_i(sub_i(q.x.i1, splat_i(1)), q.x.i0);
  return all_lanes(and_i(and_i(same_as_lane0(left), same_as_lane0(right)), adjacent));
}

enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };
U8_INLINE bool is_right(Corner c) { return c & 1; }
U8_INLINE bool is_bottom(Corner c) { return c & 2; }

// One corner of the four pixels, texel by texel from each pixel's own
// indices (so a wrapped pair needs nothing further). Border: a lane whose
// column or row is negative loads nothing.
U8_INLINE I4 gather_corner(const ImageRecord* r, const QuadFootprints& q, Corner c, bool border) {
  const QuadIndex i{is_right(c) ? q.x.i1 : q.x.i0, is_bottom(c) ? q.y.i1 : q.y.i0};
  return gather_texels(r, i, border ? border_pixels(i) : 0);
}

// The rows of a span call: the top at (i0[0], j0[0]) with the whole 64-bit
// pitch; the bottom one row further on, or, for a repeat pair that wrapped
// from the last row to row 0, M rows back. Only clamp_repeat wraps a row
// pair: every other fix-up keeps j0 <= j1.
struct SpanRows {
  const uint8_t* top;
  const uint8_t* bottom;
};
template <int A>
U8_INLINE SpanRows span_rows(const ImageRecord* r, const QuadFootprints& q) {
  const uint8_t* top = texel_address(r, lane<0>(q.x.i0), lane<0>(q.y.i0));
  uint64_t step = static_cast<uint64_t>(r->rowPitch);
  if constexpr (A == kClampRepeat) {
    if (lane<0>(q.y.i0) > lane<0>(q.y.i1)) step *= static_cast<uint64_t>(-int64_t{r->maxIndex[1]});
  }
  return {top, reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(top) + step)};
}

// Decode every fetched texel, then blend x on both rows, then y; a blend is
// skipped (and its texels not fetched) when every pixel is single on its
// axis. fetch(corner) gives the corner's four texel words.
template <Layout L, class Fetch>
U8_INLINE Quad blend_decoded(const QuadDecoder<L>& d, bool single_x, bool single_y, F4 wx, F4 wy, Fetch&& fetch) {
  const Quad wxq = per_pixel<L>(wx);
  Quad top = d.decode(fetch(kTopLeft));
  if (!single_x) top = lerp(top, d.decode(fetch(kTopRight)), wxq);
  if (single_y) return top;
  Quad bottom = d.decode(fetch(kBottomLeft));
  if (!single_x) bottom = lerp(bottom, d.decode(fetch(kBottomRight)), wxq);
  return lerp(top, bottom, per_pixel<L>(wy));
}
template <Layout L, class Fetch>
U8_INLINE Quad blend_decoded(const QuadDecoder<L>& d, const QuadFootprints& q, Fetch&& fetch) {
  return blend_decoded(d, q.single_x(), q.single_y(), q.x.w, q.y.w, fetch);
}

// The contiguous span: per row the 16 bytes of the left texels at T and,
// unless every pixel is single on x, the 16 bytes of the right texels at
// T + 4 as two 8-byte loads. The right texels are the left ones moved one
// pixel down and the texel after them, so only that one is decoded anew
// (except planar in the SSE2 build, which has no byte alignment to move the
// lanes of a plane and decodes the four).
template <Layout L>
U8_INLINE Quad span_right(const QuadDecoder<L>& d, const Quad& left, const RightTexels& words) {
  const F4 next = texel_to_float(zext_word1(words.high), d.scale);
  if constexpr (L == Layout::Pixel) return shift_in_pixel(left, next);
#if U8_ISA_SSE41
  else return shift_in_planar(left, next);
#else
  else return d.decode(join_halves(words));
#endif
}
template <Layout L>
U8_INLINE Quad contiguous_span(const QuadDecoder<L>& d, const QuadFootprints& q, const SpanRows& rows) {
  const Quad wx = per_pixel<L>(q.x.w);
  Quad top = d.decode(load_span(rows.top));
  if (!q.single_x()) top = lerp(top, span_right(d, top, load_right_texels(rows.top + 4)), wx);
  if (q.single_y()) return top;
  Quad bottom = d.decode(load_span(rows.bottom));
  if (!q.single_x()) bottom = lerp(bottom, span_right(d, bottom, load_right_texels(rows.bottom + 4)), wx);
  return lerp(top, bottom, per_pixel<L>(q.y.w));
}

// The pair span: per row the 32 bytes from pixel 0's left texel, even
// texels left and odd texels right; x blended on the byte values and
// scaled by the host's inv255, then y on the scaled rows.
template <Layout L>
U8_INLINE Quad pair_span(const ImageRecord* r, const QuadDecoder<L>& d, const QuadFootprints& q,
                         const SpanRows& rows) {
  const F4 inv255 = read_const(r, rc::inv255);
  const Quad wx = per_pixel<L>(q.x.w);
  auto row = [&](const uint8_t* p) {
    const I4 lo = load_span(p), hi = load_span_halves(p + 16);
    return mul(lerp(d.byte_values(even_words(lo, hi)), d.byte_values(odd_words(lo, hi)), wx), inv255);
  };
  const Quad top = row(rows.top);
  if (q.single_y()) return top;
  return lerp(top, row(rows.bottom), per_pixel<L>(q.y.w));
}

// The gather's addresses. Each pixel's two row starts data + j * pitch are
// formed in 64-bit lanes, two pixels a vector, with the unsigned 32 x 32 ->
// 64-bit multiply of the row index and the low 32 bits of the pitch; a texel
// is then one 4-byte load at its row start plus 4 i. Every index this loads
// is in 0 .. M (a border index is never loaded), so the column zero-extended
// is the column sign-extended, and the address is texel_address's for every
// pitch below 2^32.
U8_INLINE Wide4 gather_rows(I4 j, I4 pitch_lo, I4 data) {
  return add_wide(widen_mul_u32(j, pitch_lo), Wide4{data, data});
}
// The record's operands of gather_rows, read once for the rows of a call.
struct GatherRows {
  I4 pitch_lo, data;
  U8_INLINE explicit GatherRows(const ImageRecord* r)
      : pitch_lo(splat_i(static_cast<int32_t>(static_cast<uint32_t>(r->rowPitch)))),
        data(splat_u64(reinterpret_cast<uintptr_t>(r->data))) {}
  U8_INLINE Wide4 of(I4 j) const { return gather_rows(j, pitch_lo, data); }
};
template <int K>
U8_INLINE const uint8_t* gather_texel(const WideLanes& rows, const IntLanes& columns) {
  return reinterpret_cast<const uint8_t*>(rows.get<K>() + 4u * uint64_t{columns.get<K>()});
}
// One corner: lane k from row k of `rows` and column k of `columns`; the
// lanes of `skip` load nothing and read as zero bytes.
U8_INLINE I4 gather_row(const WideLanes& rows, const IntLanes& columns, int skip) {
  return load_words(gather_texel<0>(rows, columns), gather_texel<1>(rows, columns), gather_texel<2>(rows, columns),
                    gather_texel<3>(rows, columns), skip);
}

template <Layout L, bool Border, bool SingleX, bool SingleY>
U8_INLINE Quad gather_blend(const ImageRecord* r, I4 x0, I4 x1, F4 wx, I4 y0, I4 y1, F4 wy) {
  const QuadDecoder<L> d(r);
  const GatherRows rows(r);
  const WideLanes top(rows.of(y0));
  const WideLanes bottom(rows.of(SingleY ? y0 : y1));
  const IntLanes left(x0), right(SingleX ? x0 : x1);
  return blend_decoded(d, SingleX, SingleY, wx, wy, [&](Corner c) {
    const int skip = Border ? movemask(or_i(is_right(c) ? x1 : x0, is_bottom(c) ? y1 : y0)) : 0;
    return gather_row(is_bottom(c) ? bottom : top, is_right(c) ? right : left, skip);
  });
}

// One gather body per combination of single axes.
template <Layout L, bool Border, class Result>
U8_INLINE Result gather_by_axes(const ImageRecord* r, I4 x0, I4 x1, F4 wx, I4 y0, I4 y1, F4 wy, int single_x_lanes,
                                int single_y_lanes, Result (*hand_over)(const Quad&)) {
  const bool single_y = single_y_lanes == 0xF;
  if (single_x_lanes == 0xF) {
    if (single_y) return hand_over(gather_blend<L, Border, true, true>(r, x0, x1, wx, y0, y1, wy));
    return hand_over(gather_blend<L, Border, true, false>(r, x0, x1, wx, y0, y1, wy));
  }
  if (single_y) return hand_over(gather_blend<L, Border, false, true>(r, x0, x1, wx, y0, y1, wy));
  return hand_over(gather_blend<L, Border, false, false>(r, x0, x1, wx, y0, y1, wy));
}
U8_INLINE Quad as_quad(const Quad& q) { return q; }

// The gathers, kept out of line: their sixteen address computations would
// otherwise crowd the registers of the span paths, which the row reads and
// the eight-pixel reads take for most of their groups. The footprints come
// in vector registers. gather_quad returns the Quad (through memory, as any
// C++ function returns it); gather_entry is the same gather ending in the
// entry's result registers, which an entry reaches with a tail call.
template <Layout L, bool Border>
__attribute__((noinline)) Quad gather_quad(const ImageRecord* r, I4 x0, I4 x1, F4 wx, I4 y0, I4 y1, F4 wy,
                                           int single_x_lanes, int single_y_lanes) {
  return gather_by_axes<L, Border>(r, x0, x1, wx, y0, y1, wy, single_x_lanes, single_y_lanes, as_quad);
}
template <Layout L, bool Border>
__attribute__((noinline)) QuadRegisters gather_entry(const ImageRecord* r, I4 x0, I4 x1, F4 wx, I4 y0, I4 y1,
                                                     F4 wy, int single_x_lanes, int single_y_lanes) {
  return gather_by_axes<L, Border>(r, x0, x1, wx, y0, y1, wy, single_x_lanes, single_y_lanes,
                                   in_result_registers);
}

// How a four-pixel read hands over its result: AsQuad to the callers inside
// the library, InResultRegisters as the entry itself (pixel/quad_entry.h).
struct AsQuad {
  using Type = Quad;
  U8_INLINE static Quad from(const Quad& q) { return q; }
  template <Layout L, bool Border>
  U8_INLINE static Quad gather(const ImageRecord* r, const QuadFootprints& q) {
    return gather_quad<L, Border>(r, q.x.i0, q.x.i1, q.x.w, q.y.i0, q.y.i1, q.y.w, q.single_x_lanes, q.single_y_lanes);
  }
};
struct InResultRegisters {
  using Type = QuadRegisters;
  U8_INLINE static QuadRegisters from(const Quad& q) { return in_result_registers(q); }
  template <Layout L, bool Border>
  U8_INLINE static QuadRegisters gather(const ImageRecord* r, const QuadFootprints& q) {
    return gather_entry<L, Border>(r, q.x.i0, q.x.i1, q.x.w, q.y.i0, q.y.i1, q.y.w, q.single_x_lanes, q.single_y_lanes);
  }
};

// The gather of one four-pixel read (Border: the border gather of clamp).
template <Layout L, bool Border>
U8_INLINE Quad gathered(const ImageRecord* r, const QuadFootprints& q) {
  return AsQuad::gather<L, Border>(r, q);
}

// The fetch path of four pixels, first match wins: any border texel (clamp)
// -> the border gather; rows not shared -> the gather; one contiguous span
// or a pair of spans; else the gather. The eight-pixel kernel takes the
// same plan for each of its halves.
enum class Plan4 { BorderGather, Gather, Span, PairSpan };

template <int S>
U8_INLINE Plan4 plan4(const ImageRecord* r, const QuadFootprints& q) {
  if constexpr (address_mode(S) == kClamp) {
    if (any_border_texel(q)) return Plan4::BorderGather;
  }
  if (!shares_rows(q)) return Plan4::Gather;
  const I4 lanes = read_const_i(r, rc::laneIndex);
  if (is_contiguous_span(q, lanes)) return Plan4::Span;
  if (is_pair_span(q, lanes)) return Plan4::PairSpan;
  return Plan4::Gather;
}

template <int S, Layout L, class Out = AsQuad>
U8_INLINE typename Out::Type read4_2d_linear(const ImageRecord* r, F4 x, F4 y) {
  const QuadFootprints q = linear_footprints<S>(r, x, y);
  const Plan4 plan = plan4<S>(r, q);
  if (plan == Plan4::BorderGather) return Out::template gather<L, true>(r, q);
  if (plan == Plan4::Gather) return Out::template gather<L, false>(r, q);
  // The decoder is made on the span paths only: a gather makes its own (in
  // the SSE2 build it reads the host's constants, once per call).
  const SpanRows rows = span_rows<address_mode(S)>(r, q);
  if (plan == Plan4::Span) return Out::from(contiguous_span(QuadDecoder<L>(r), q, rows));
  return Out::from(pair_span(r, QuadDecoder<L>(r), q, rows));
}

}  // namespace U8_NS
}  // namespace u8
