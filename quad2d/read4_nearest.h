// Four-pixel 2D nearest reads: the nearest rule on the x and y lanes of four
// pixels at once, one fetch plan for the four texels, one conversion.
//
// The fetch plan, first match wins:
//  1. border gather (clamp only, some pixel out of range): each pixel inside
//     loads its own 4 bytes, a border pixel loads nothing and reads as zero
//     bytes. Never a 16-byte load: the pixels inside may sit on the last
//     columns of a row, and the lane out of range has no texel to stand for.
//  2. contiguous span (one row, columns ix0 .. ix0 + 3): one 16-byte load.
//  3. gather: four 4-byte loads.
//
// Every index the rule yields outside the clamp verdict lies in 0 .. S - 1
// for every coordinate (the rule keeps clamp_none's u <= -1 and the repeat
// modes' NaN and infinities inside), on axes of at most 2^24 texels, the
// host's limit (beyond it S - 1.0 itself rounds to S), so a span, whose last column is ix0 + 3 <= S - 1,
// never reaches past the end of its row; no further guard is needed here.
//
// The eight-pixel and row reads call read4_2d_nearest directly.
#pragma once

#include "pixel/nearest.h"
#include "pixel/quad.h"
#include "tables/sampler.h"

namespace u8 {
namespace U8_NS {

// Four columns and four rows (lane k = pixel k).
struct QuadIndex {
  I4 x, y;
};

template <int S>
U8_INLINE QuadIndex nearest_quad_index(const ImageRecord* r, F4 x, F4 y) {
  constexpr int A = address_mode(S);
  constexpr bool N = normalized(S);
  const F4 size = load_size(r);
  return {nearest_index<A, N>(x, broadcast<0>(size)), nearest_index<A, N>(y, broadcast<1>(size))};
}

// Pixels of a clamp read that take the border colour, as bits (pixel k -> bit k).
U8_INLINE int border_pixels(const QuadIndex& i) { return movemask(or_i(i.x, i.y)); }

// One row, columns running up by one from pixel 0 (32-bit wrapping compare;
// the lane offsets are a constant of the read, not the host's laneIndex).
U8_INLINE bool is_contiguous_span(const QuadIndex& i) {
  const I4 col = add_i(i.x, lanes_i(0, -1, -2, -3));
  const I4 same = and_i(cmp_eq_i(col, broadcast<0>(col)), cmp_eq_i(i.y, broadcast<0>(i.y)));
  return movemask(same) == 0xF;
}

// Pixel K's texel word from its own 4-byte load, or zero bytes without a
// load when bit K of `border` is set.
template <int K>
U8_INLINE I4 gathered_word(const uint8_t* data, uint32_t pitch_lo, const QuadIndex& i, int border) {
  if ((border >> K) & 1) return zero_i();
  return load_word(gather_address(data, pitch_lo, lane<K>(i.x), lane<K>(i.y)));
}

// Four 4-byte loads, skipping the pixels whose bit in `border` is set (the
// border gather); with `border` 0 the plain gather.
U8_INLINE I4 gather_texels(const ImageRecord* r, const QuadIndex& i, int border = 0) {
  const uint8_t* d = r->data;
  const uint32_t p = static_cast<uint32_t>(r->rowPitch);
  return join_words(gathered_word<0>(d, p, i, border), gathered_word<1>(d, p, i, border),
                    gathered_word<2>(d, p, i, border), gathered_word<3>(d, p, i, border));
}

// The four texel words by the fetch plan above.
template <int S>
U8_INLINE I4 fetch_nearest_quad(const ImageRecord* r, const QuadIndex& i) {
  if constexpr (address_mode(S) == kClamp) {
    const int border = border_pixels(i);
    if (border) return gather_texels(r, i, border);
  }
  if (is_contiguous_span(i)) return load_span(texel_address(r, lane<0>(i.x), lane<0>(i.y)));
  return gather_texels(r, i);
}

template <int S, Layout L>
U8_INLINE Quad read4_2d_nearest(const ImageRecord* r, F4 x, F4 y) {
  const QuadDecoder<L> decoder(r);
  return decoder.decode(fetch_nearest_quad<S>(r, nearest_quad_index<S>(r, x, y)));
}

}  // namespace U8_NS
}  // namespace u8
