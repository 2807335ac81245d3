// The fixed-row path of the unnormalized linear row reads: dy is 0 and the
// y weight holds for the whole run, but the x weight varies, so the run
// reads one fixed pair of rows (one row on a texel-centre y axis) with the
// run's wy, and each pixel takes its own columns and wx from its own x.
//
// Groups are classified one at a time by float comparisons of their four
// x coordinates against the edges (x - halfTexel is the u of the split,
// since the block holds 0.5): zero groups (clamp) while the run has not yet
// reached the image, edge groups by the four-pixel read while some pixel's
// footprint crosses the near edge, interior groups inline until some pixel
// crosses the far edge, then edge groups again (clamp: until a group lies
// wholly outside, then zeros to the end; clamp_edge: to the end). The near
// edge is not re-tested among interior groups: x only moves away from it.
//
// Interior pixels have both columns in 0 .. maxIndex.x (images narrower
// than 2^24 texels, so float(maxIndex.x) is exact), which is what lets the
// loads go without per-lane tests.
#pragma once

#include "rows/linear_sse/general.h"

namespace u8 {
namespace U8_NS {
namespace linear_sse {

// One interior group: per pixel the split of its x with the index floor,
// the two texels of each fixed row, every texel converted first, x blended
// on each row, then y (not on a texel-centre y axis).
template <Layout L>
U8_INLINE Quad fixed_row_group(const LinearRun& run, const uint8_t* top, F4 x) {
  const F4 u = add(x, splat(-0.5f));
  const F4 f = floor_in_int32(u);
  const F4 w = sub(u, f);
  // The edge tests leave every interior pixel's columns in 0 .. maxIndex.x
  // on images up to 2^24 texels wide; index_inside changes nothing there.
  // It is the guard for wider images, where float(maxIndex.x) can round up
  // past the last column.
  const I4 max_x = broadcast<0>(load_max_index(run.record));
  I4 i0 = round_i(f);
  const I4 i1 = index_inside(sub_i(i0, as_i(cmp_neq(u, f))), max_x);
  i0 = index_inside(i0, max_x);
  auto words = [](const uint8_t* row, I4 c) {
    return join_words(load_word(row + 4 * static_cast<int64_t>(lane<0>(c))),
                      load_word(row + 4 * static_cast<int64_t>(lane<1>(c))),
                      load_word(row + 4 * static_cast<int64_t>(lane<2>(c))),
                      load_word(row + 4 * static_cast<int64_t>(lane<3>(c))));
  };
  const QuadDecoder<L> d(run.record);
  const Quad wx = per_pixel<L>(w);
  const Quad t = lerp(d.decode(words(top, i0)), d.decode(words(top, i1)), wx);
  if (run.y_centre) return t;
  const uint8_t* bottom = top + run.record->rowPitch;
  const Quad b = lerp(d.decode(words(bottom, i0)), d.decode(words(bottom, i1)), wx);
  return lerp(t, b, per_pixel<L>(splat(run.wy)));
}

// The pixel tests of one group's x against the image's columns, as bits.
struct FixedRowTests {
  int left_outside, right_outside, edge, far_forward, far_backward;
};
U8_INLINE FixedRowTests fixed_row_tests(const ImageRecord* r, F4 x) {
  const F4 half = read_const(r, rc::halfTexel);
  const F4 u = sub(x, half);
  const F4 last = to_float(broadcast<0>(load_max_index(r)));
  // Written as "not inside" so that a NaN x (beyond the callers' limits)
  // counts as an edge pixel, beyond both far edges: its group goes to the
  // four-pixel read, which gives NaN coordinates their meaning, and never
  // to the interior loads.
  const int below_half = movemask(cmp_nge(x, half)), beyond_last = movemask(cmp_nle(u, last));
  return {movemask(cmp_le(x, negate(half))), movemask(cmp_le(broadcast<0>(load_size(r)), u)),
          below_half | beyond_last, beyond_last, below_half};
}

// Whether the path takes the run; otherwise the general path does, and
// nothing has been stored.
U8_INLINE bool fixed_row_entry(const LinearRun& run) {
  return run.dy_zero && run.r0 >= 0 && run.r1() <= run.record->maxIndex[1];
}

template <int S, Layout L>
U8_INLINE void fixed_row_path(const LinearRun& run, const RowOutput<L>& out) {
  if (!fixed_row_entry(run)) return general_path<S, L>(run, out);
  const ImageRecord* r = run.record;
  const uint64_t groups = run.groups;
  const bool forward = !(lane<0>(run.step) < 0.0f);
  const uint8_t* top = texel_address(r, 0, run.r0);
  const F4 y = run.y0();
  F4 k = group_k_first(run), x = group_x(run, k);
  FixedRowTests t = fixed_row_tests(r, x);
  uint64_t g = 0;
  auto next = [&] {
    ++g;
    k = group_k_next(run, k);
    x = group_x(run, k);
    t = fixed_row_tests(r, x);
  };
  constexpr bool kClampMode = address_mode(S) == kClamp;
  if constexpr (kClampMode) {
    while (g < groups && (forward ? t.left_outside : t.right_outside) == 0xF) {
      zero_groups(out, g, g + 1);
      next();
    }
  }
  while (g < groups && t.edge) {
    edge_group<S, L>(run, out, g, x, y);
    next();
  }
  if (g < groups) {
    do {
      out.store(g, fixed_row_group<L>(run, top, x));
      next();
    } while (g < groups && !(forward ? t.far_forward : t.far_backward));
  }
  while (g < groups) {
    if (kClampMode && (t.left_outside | t.right_outside) == 0xF) return zero_groups(out, g, groups);
    edge_group<S, L>(run, out, g, x, y);
    next();
  }
}

}  // namespace linear_sse
}  // namespace U8_NS
}  // namespace u8
