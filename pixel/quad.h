// The 16-float result of a four-pixel read and its two layouts.
//
// Planar (transposed tables): results 0-3 are the R, G, B, A planes, lane k
// of each belonging to pixel k. Pixel (plain tables): result k is pixel k as
// R, G, B, A. The layout decides only how the texel bytes are spread before
// the one conversion; the fetch and every value are the same in both.
//
// Where the byte scale comes from is the one difference between builds: the
// SSE2 build takes 1/255 from the host's inv255 (and, planar, the channel
// mask from byteMask); the SSE4.1 and AVX builds hold literals of the same
// bits and read nothing of the block.
#pragma once

#include "pixel/simd.h"

namespace u8 {
namespace U8_NS {

enum class Layout { Planar, Pixel };

constexpr uint32_t kInv255Bits = 0x3B808081u;

template <Layout L>
struct QuadDecoder {
  F4 scale;
  I4 mask;  // planar only

  U8_INLINE explicit QuadDecoder(const ImageRecord* r) {
#if U8_ISA_SSE41
    (void)r;
    scale = bits_f(kInv255Bits);
    mask = splat_i(0xFF);
#else
    scale = read_const(r, rc::inv255);
    if constexpr (L == Layout::Planar) mask = read_const_i(r, rc::byteMask);
    else mask = zero_i();
#endif
  }

  // Four texel words (lane k = pixel k's texel) to the 16 results.
  U8_INLINE Quad decode(I4 words) const { return scale_to_quad(bytes(words), scale); }
  // The same bytes as integers, or as unscaled floats 0.0 .. 255.0.
  U8_INLINE I4x4 bytes(I4 words) const {
    if constexpr (L == Layout::Planar) return bytes_by_channel(words, mask);
    else return bytes_by_texel(words);
  }
  U8_INLINE Quad byte_values(I4 words) const { return bytes_to_quad(bytes(words)); }
};

// One value per pixel (lane k = pixel k), such as a weight, spread to every
// result value of its pixel: the same vector for each channel plane, or
// lane k broadcast over pixel k's four channels.
template <Layout L>
U8_INLINE Quad per_pixel(F4 v) {
  if constexpr (L == Layout::Planar) return quad_of(v, v, v, v);
  else return quad_of(broadcast<0>(v), broadcast<1>(v), broadcast<2>(v), broadcast<3>(v));
}

}  // namespace U8_NS
}  // namespace u8
