// The general path of the unnormalized linear row reads: every group from
// its own coordinates, one pixel per lane, with no assumption about the
// weights. Taken when the y weight varies along the run, and for the runs
// the fixed-row path cannot take. It calls nothing.
//
// Each pixel follows the four-pixel read's rule (the split with that read's
// floor, every texel converted first, x blended on both rows, then y), but
// always loads and blends all four corners: no span loads, so no pair span
// and its byte-value blend. Under clamp the walk tracks where the run stands
// against the image, which it can because the run is a line: leading groups
// wholly outside are zero groups, groups with a border texel gate their
// loads lane by lane, clean groups load without tests, and once the run has
// left the image the rest are zero groups without further tests. A border
// group is never re-tested for being wholly outside, and once clean groups
// have ended the walk never returns to them.
#pragma once

#include "rows/linear_sse/fallbacks.h"

namespace u8 {
namespace U8_NS {
namespace linear_sse {

// Pixels wholly outside (both indices of x, or both of y, border), as bits.
U8_INLINE int outside_pixels(const QuadFootprints& q) {
  return movemask(or_i(and_i(q.x.i0, q.x.i1), and_i(q.y.i0, q.y.i1)));
}

template <Layout L>
U8_INLINE Quad general_group(const ImageRecord* r, const QuadFootprints& q, bool gated) {
  const QuadDecoder<L> d(r);
  auto corner = [&](Corner c) { return d.decode(gather_corner(r, q, c, gated)); };
  const Quad wx = per_pixel<L>(q.x.w);
  const Quad top = lerp(corner(kTopLeft), corner(kTopRight), wx);
  const Quad bottom = lerp(corner(kBottomLeft), corner(kBottomRight), wx);
  return lerp(top, bottom, per_pixel<L>(q.y.w));
}

template <int S, Layout L>
U8_INLINE void general_path(const LinearRun& run, const RowOutput<L>& out) {
  const ImageRecord* r = run.record;
  const uint64_t groups = run.groups;
  F4 k = group_k_first(run);
  uint64_t g = 0;
  auto footprints = [&] { return linear_footprints<S>(r, group_x(run, k), group_y(run, k)); };
  auto next = [&] {
    ++g;
    k = group_k_next(run, k);
  };
  if constexpr (address_mode(S) == kClampEdge) {
    while (g < groups) {
      out.store(g, general_group<L>(r, footprints(), false));
      next();
    }
    return;
  }
  QuadFootprints q;
  // Leading zeros.
  while (true) {
    if (g >= groups) return;
    q = footprints();
    if (outside_pixels(q) != 0xF) break;
    zero_groups(out, g, g + 1);
    next();
  }
  // Leading border groups.
  while (any_border_texel(q)) {
    out.store(g, general_group<L>(r, q, true));
    next();
    if (g >= groups) return;
    q = footprints();
  }
  // Clean groups.
  while (!any_border_texel(q)) {
    out.store(g, general_group<L>(r, q, false));
    next();
    if (g >= groups) return;
    q = footprints();
  }
  // Trailing border groups, then trailing zeros.
  while (outside_pixels(q) != 0xF) {
    out.store(g, general_group<L>(r, q, true));
    next();
    if (g >= groups) return;
    q = footprints();
  }
  zero_groups(out, g, groups);
}

}  // namespace linear_sse
}  // namespace U8_NS
}  // namespace u8
