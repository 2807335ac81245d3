// __read_array_2d_ff_{unnormalized,normalized}_nearest_clamp: the row reads
// of the nearest clamp samplers (1 and 9), both layouts. Unlike the generic
// group loop they choose once per call, before any group is sampled, how to
// fill the run:
//
//  - whole-row border: a unit-step run (below) whose row y0 lies outside
//    the image. Every pixel is the border colour; nothing is loaded. The
//    transposed members fill their planes with the two fill routines.
//  - unit-step row: dy == 0, dx == unitStep (1.0) and a start fraction that
//    survives the whole count (the fraction test), on a row inside the
//    image. Groups wholly left or right of the image are zero groups, the
//    groups that straddle an edge go to the four-pixel read, and every group
//    in between is one unaligned 16-byte load of four consecutive texels.
//  - general path: every other run, each group the four-pixel nearest clamp
//    rule evaluated inline.
//
// The decision looks at the arguments as passed: the normalized members
// test the unscaled dx, dy, x0 and y0 as well. Only unit-step runs are ever
// filled as a whole; any other run outside the image is sampled group by
// group as border pixels.
//
// One guard beyond the path choice above: a unit-step row is taken only while
// every pixel index n + i of the run (the up to three past the count
// included) lies within +-2^24. There k is exact and the lanes of a group
// hold four consecutive indices, which is what lets an interior group stand
// for four consecutive texels. Beyond it the lanes of k repeat or skip (for
// n = 2^26 + 8 all four lanes hold 2^26 + 8), the interior test no longer
// matches the span it loads, and a unit-step row would load past the end of
// the row (or, in the counting form, before its start). Such runs, outside
// the callers' exactness limits anyway, take the general path, which loads
// only texels of the image. Two scalar compares once per call.
#include "platform/fill.h"
#include "quad2d/read4_nearest.h"
#if U8_ISA_AVX
#include "quad2d/read4.h"
#include "quad2d/read8_kernel.h"
#endif
#include "rows/row_read.h"

namespace u8 {
namespace U8_NS {
namespace {

constexpr uint32_t kMinus2Pow23Bits = 0xB4000000u;  // -2^-23: the fraction bound's slope
const float kZeroPattern = 0.0f;                    // the 4-byte pattern of +0.0

// Lanes of x at or right of the left image edge (0.0 <= x), as bits.
U8_INLINE int at_or_right_of_left_edge(F4 x) { return movemask(cmp_le(zero_f(), x)); }
// Lanes of x left of the right image edge, as bits. Normalized members
// compare the scaled coordinate (one rounding) with the width.
template <bool Normalized>
U8_INLINE int left_of_right_edge(F4 x, F4 width) {
  return movemask(cmp_lt(Normalized ? mul(x, width) : x, width));
}

// The bound the start's fraction must stay below so that the run's sums
// x0 + k keep their column: thr = 1.0 - |count - 1| * 2^-23, the count
// taken as its low 32 bits minus one (signed), the magnitude by absMask.
// NaN fractions (x0 NaN, or infinite where floor keeps it) pass: such runs
// store zeros whichever path they take.
U8_INLINE bool fraction_test(const ImageRecord* r, uint64_t count, F4 x0, F4 unit) {
  const int32_t c1 = static_cast<int32_t>(static_cast<uint32_t>(count) - 1u);
  const F4 a = and_f(to_float(splat_i(c1)), as_f(write_const_i(r, wc::absMask)));
  const F4 thr = add(unit, mul(a, bits_f(kMinus2Pow23Bits)));
  const F4 frac = sub(x0, floor_narrow(x0));
  return (movemask(cmp_le(thr, frac)) & 1) == 0;  // frac < thr, or unordered
}

// Every n + i with i < 4 * groups within +-2^24 (see the guard above).
U8_INLINE bool exact_pixel_indices(int32_t n, uint64_t groups) {
  constexpr int64_t kExact = int64_t(1) << 24;
  if (n < -kExact || n > kExact) return false;
  return groups <= static_cast<uint64_t>(kExact - n + 1) / 4;
}

// Four consecutive texels of the row from one 16-byte load, converted as
// the four-pixel read converts its span (the SSE2 build reads its scale
// and mask from the host's block for every group).
template <Layout L>
U8_INLINE Quad interior_group(const ImageRecord* r, const uint8_t* p) {
  return QuadDecoder<L>(r).decode(load_span(p));
}

template <Layout L>
U8_INLINE void store_zero_groups(RowOutput<L>& out, uint64_t from, uint64_t groups) {
  const Quad zero = opaque_zero_quad();
  for (uint64_t g = from; g < groups; ++g) out.store_next(zero);
}

template <Layout L>
U8_INLINE void fill_whole_row_border(RowOutput<L>& out, uint64_t groups) {
  if constexpr (L == Layout::Planar) {
    // R, G, B zeroed, A by the pattern of +0.0: 16 bytes a group each, the
    // four calls made also for no group.
    const size_t bytes = 16 * groups;
    u8_bzero(out.r, bytes);
    u8_bzero(out.g, bytes);
    u8_bzero(out.b, bytes);
    u8_memset_pattern4(out.a, &kZeroPattern, bytes);
  } else {
    store_zero_groups(out, 0, groups);
  }
}

// The state a unit-step row carries from group to group.
template <int S, Layout L>
struct UnitStepRow {
  static constexpr bool N = normalized(S);
  const ImageRecord* r;
  uint64_t groups;
  F4 x0, dx, y0, width;
  RowOutput<L> out;
  uint64_t g = 0;

  U8_INLINE void edge_group(F4 x) {
    out.store_next(read4_2d_nearest<S, L>(r, x, y0));
    ++g;
  }
  U8_INLINE const uint8_t* interior_start(F4 x) const {
    return texel_address(r, lane<0>(trunc_i(x)), lane<0>(trunc_i(y0)));
  }

  // Recomputing form (plain layout, every normalized member): x is formed
  // from k for every group, and every boundary is tested group by group.
  U8_INLINE void recomputing(F4 k) {
    auto next = [&](F4 kk) {
      ++g;
      return add(kk, read_const(r, rc::groupStep));
    };
    F4 x = row_position(x0, dx, k);
    while (g < groups && at_or_right_of_left_edge(x) == 0) {
      out.store_next(opaque_zero_quad());
      k = next(k);
      x = row_position(x0, dx, k);
    }
    int inside = 0xF;
    if (g < groups && at_or_right_of_left_edge(x) != 0xF) {
      edge_group(x);
      k = add(k, read_const(r, rc::groupStep));
      x = row_position(x0, dx, k);
      inside = at_or_right_of_left_edge(x);
    }
    inside &= left_of_right_edge<N>(x, width);
    if (g < groups && inside == 0xF) {
      // The interior never tests the left edge again, and its columns follow
      // the first one, not each pixel's coordinate.
      const uint8_t* p = interior_start(x);
      for (;;) {
        out.store_next(interior_group<L>(r, p));
        k = next(k);
        x = row_position(x0, dx, k);
        inside = left_of_right_edge<N>(x, width);
        if (g == groups || inside != 0xF) break;
        p += 16;
      }
    }
    if (g < groups && inside != 0) edge_group(x);
    store_zero_groups(out, g, groups);
  }

  // Counting form (transposed unnormalized members): x is carried by adding
  // 4.0, and the interior is counted once, so its loop compares nothing.
  // The count can fall one short of the groups wholly inside (when the width
  // minus the first interior x lies in (4j + 3, 4j + 3.5)); that group then
  // goes to the four-pixel read, which gives it the same pixels.
  U8_INLINE void counting(F4 k) {
    const F4 four = splat(4.0f);
    F4 x = add(x0, k);
    while (g < groups && at_or_right_of_left_edge(x) == 0) {
      out.store_next(opaque_zero_quad());
      ++g;
      x = add(x, four);
    }
    if (g < groups && at_or_right_of_left_edge(x) != 0xF) {
      edge_group(x);
      x = add(x, four);
    }
    const uint8_t* p = interior_start(x);
    // The lanes never decrease, so lane 0 is the smallest x.
    const F4 d = mul(sub(add(width, splat(0.5f)), broadcast<0>(x)), splat(0.25f));
    const F4 mf = to_float(trunc_i(d));
    const int32_t m = lane<0>(mf) > 0.0f ? lane<0>(trunc_i(mf)) : 0;
    int32_t left = static_cast<int32_t>(static_cast<uint32_t>(groups) - static_cast<uint32_t>(g));
    if (left < 0) left = 0;
    int right = 0;
    int32_t interior = left;
    if (left > m) {
      interior = m;
      x = add(x, mul(to_float(splat_i(m)), four));
      right = left_of_right_edge<false>(x, width);
    }
    for (int32_t j = 0; j < interior; ++j, p += 16) out.store_next(interior_group<L>(r, p));
    g += static_cast<uint32_t>(interior);
    if (right != 0 && g < groups) edge_group(x);
    store_zero_groups(out, g, groups);
  }
};

// Every other run: each group sampled by the four-pixel rule, inline (in
// the AVX build two groups at a time by the eight-pixel kernel).
template <int S, Layout L>
U8_INLINE void general_path(const ImageRecord* r, uint64_t groups, F4 x0, F4 y0, F4 dx, F4 dy, F4 k,
                            RowOutput<L>& out) {
#if U8_ISA_AVX
  sample_group_pairs<Read4_2d<S, L>, Read8_2d<S>>(r, groups, x0, y0, dx, dy, k, out);
#else
  for (uint64_t g = 0; g < groups; ++g) {
    const F4 y = row_position(y0, dy, k), x = row_position(x0, dx, k);
    out.store_next(read4_2d_nearest<S, L>(r, x, y));
    k = add(k, read_const(r, rc::groupStep));
  }
#endif
}

template <int S, Layout L>
U8_INLINE int32_t read_row_nearest_clamp(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,
                                         RowOutput<L> out) {
  static_assert(address_mode(S) == kClamp && filter_mode(S) == kNearest, "nearest clamp samplers only");
  // No early return for no group: the decision and the whole-row fill run
  // whatever the count.
  const uint64_t groups = (count + 3) >> 2;
  const F4 x0 = broadcast<0>(start), y0 = broadcast<1>(start);
  const F4 dx = broadcast<0>(step), dy = broadcast<1>(step);
  const F4 unit = read_const(r, rc::unitStep);
  const F4 k = to_float(add_i(splat_i(n), read_const_i(r, rc::laneIndex)));
  const F4 size = load_size(r);

  // Ordered compares: a NaN step fails; -0.0 == 0.0.
  const bool unit_step = lane<0>(dy) == 0.0f && lane<0>(dx) == lane<0>(unit);
  if (unit_step && fraction_test(r, count, x0, unit)) {
    const float y = lane<0>(y0);
    if (!(y >= 0.0f && lane<1>(size) > y)) {  // below 0, NaN, or at or past the height
      fill_whole_row_border(out, groups);
      return 0;
    }
    if (exact_pixel_indices(n, groups)) {
      UnitStepRow<S, L> row{r, groups, x0, dx, y0, broadcast<0>(size), out};
      if constexpr (L == Layout::Planar && !normalized(S)) row.counting(k);
      else row.recomputing(k);
      return 0;
    }
  }
  general_path<S, L>(r, groups, x0, y0, dx, dy, k, out);
  return 0;
}

}  // namespace
}  // namespace U8_NS
}  // namespace u8

using namespace u8;
using namespace u8::U8_NS;

U8_ROW_NEAREST_CLAMP_SAMPLERS(U8_ROW_READ_ENTRIES, read_row_nearest_clamp)
