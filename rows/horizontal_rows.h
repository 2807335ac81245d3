// What the horizontal runs of both designs of the unnormalized linear row
// reads (rows/linear_sse, rows/linear_avx) share: the loop kinds of the
// interior, the row pair it blends, and the two passes that blend it
// through the output.
#pragma once

#include "pixel/linear.h"
#include "rows/row_read.h"

namespace u8 {
namespace U8_NS {

// The interior loop of a run, by |dx| and by whether x lies on a texel
// centre (one texel a pixel) or between two: one 16-byte load a group or the
// sliding window (|dx| = 1), every second texel or the 32-byte pair read
// (|dx| = 2), one 4-byte load or one 8-byte texel pair a pixel (|dx| > 2).
enum class RowKind { Single1, Single2, SingleN, Window, Pair2, PairN };

U8_INLINE RowKind row_kind(int32_t dx, bool x_centre) {
  const bool one = dx == 1 || dx == -1, two = dx == 2 || dx == -2;
  if (x_centre) return one ? RowKind::Single1 : two ? RowKind::Single2 : RowKind::SingleN;
  return one ? RowKind::Window : two ? RowKind::Pair2 : RowKind::PairN;
}

// What a pass does with the row value v of group g: the first pass stores
// it; the second reads the stored top value o back and stores o + (v - o) wy.
// Which one is a type, so that each pass is its own loop with nothing to
// test per group.
template <Layout L>
struct TopRow {
  RowOutput<L> out;
  U8_INLINE void put(uint64_t g, const Quad& v) const { out.store(g, v); }
};
// wy is held as one vector, so that a loop keeps one register for it.
template <Layout L>
struct BottomRow {
  RowOutput<L> out;
  F4 wy;
  U8_INLINE void put(uint64_t g, const Quad& v) const { out.store(g, lerp(out.load(g), v, splat_quad(wy))); }
};

// The rows of the interior: the top row, and the bottom row when y is off
// a texel centre. clamp_edge keeps to the image: a run above row 0, or at
// the last row or below, samples that row alone. Under clamp a row outside
// the image is not read: the passes over it take the border colour.
struct RowPair {
  int32_t top, bottom;
  bool two_rows;
  int32_t max_y;  // maxIndex.y
  U8_INLINE bool inside(int32_t row) const { return row >= 0 && row <= max_y; }
};
template <bool ClampEdge>
U8_INLINE RowPair row_pair(int32_t top, int32_t bottom, bool y_centre, int32_t max_y) {
  RowPair rows{top, bottom, !y_centre, max_y};
  if constexpr (ClampEdge) {
    if (rows.top < 0) {
      rows.top = 0;
      rows.two_rows = false;
    } else if (rows.top >= max_y) {
      rows.top = max_y;
      rows.two_rows = false;
    }
  }
  return rows;
}

}  // namespace U8_NS
}  // namespace u8
