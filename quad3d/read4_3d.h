// What every four-pixel 3D read shares, nearest and trilinear alike: the
// three indices of a texel per pixel, its byte offset, the 4-byte loads
// (skipping border texels), the decode into the 16 results of the layout,
// and the entry of one member.
//
// Texel offset. 4 * ix with ix sign-extended, plus iy and iz each taken as
// an unsigned 32-bit number times the low 32 bits of rowPitch / slicePitch,
// all in 64-bit arithmetic modulo 2^64. For every texel of an image whose
// pitches are below 2^32 (the host's promise) that is 4x + y * rowPitch +
// z * slicePitch, pitches of 2^31 and more included; the high halves of the
// pitches never take part. The offsets are formed two pixels a vector in
// 64-bit lanes (Wide4 of the vector layer), and every texel is then one
// 4-byte load at data + offset: nothing wider ever reads the image, so a
// texel on the last bytes of a mapping is as safe as any other.
//
// A member only ever loads texels whose indices its rule has put inside the
// image; a border texel (clamp) is not loaded at all and reads as four zero
// bytes, which decode to +0.0 in every channel.
//
// Decode and result arrangement are those of the 2D reads (QuadDecoder,
// Quad): literal 1/255 in the SSE4.1 and AVX builds, the host's inv255 (and,
// planar, byteMask) in the SSE2 build, read on every call.
#pragma once

#include "pixel/quad.h"
#include "pixel/quad_entry.h"
#include "tables/sampler.h"

namespace u8 {
namespace U8_NS {

// One texel index per axis and pixel (lane k = pixel k).
struct QuadIndex3 {
  I4 x, y, z;
};

// Pixels whose texel is a border texel: the sign bit of ix | iy | iz, as
// bits (pixel k -> bit k). Border indices are negative by construction.
U8_INLINE int border_lanes(I4 x, I4 y, I4 z) { return movemask(or_i(or_i(x, y), z)); }
U8_INLINE int border_lanes(const QuadIndex3& i) { return border_lanes(i.x, i.y, i.z); }

// The low 32 bits of the two pitches, as the offset multiply takes them.
struct PitchFactors {
  I4 row, slice;
};
U8_INLINE PitchFactors pitch_factors(const ImageRecord* r) {
  return {splat_i(static_cast<int32_t>(static_cast<uint32_t>(r->rowPitch))),
          splat_i(static_cast<int32_t>(static_cast<uint32_t>(r->slicePitch)))};
}

// 64-bit byte offsets from `data`, one per pixel. The three axis parts can
// be formed once and combined per texel (a trilinear read has two indices
// per axis and eight corners).
using TexelOffsets = Wide4;
U8_INLINE Wide4 column_offsets(I4 ix) { return widen_times4(ix); }
U8_INLINE Wide4 row_offsets(I4 iy, const PitchFactors& p) { return widen_mul_u32(iy, p.row); }
U8_INLINE Wide4 slice_offsets(I4 iz, const PitchFactors& p) { return widen_mul_u32(iz, p.slice); }
U8_INLINE TexelOffsets texel_offsets(const Wide4& columns, const Wide4& rows, const Wide4& slices) {
  return add_wide(add_wide(columns, rows), slices);
}
U8_INLINE TexelOffsets texel_offsets(const QuadIndex3& i, const PitchFactors& p) {
  return texel_offsets(column_offsets(i.x), row_offsets(i.y, p), slice_offsets(i.z, p));
}

// Pixel K's texel word (lane 0, the other lanes zero): one 4-byte load at
// data + offset, modulo 2^64; none, and zero bytes, when bit K of `skip` is
// set.
template <int K>
U8_INLINE I4 texel_word(const uint8_t* data, const TexelOffsets& o, int skip) {
  if ((skip >> K) & 1) return zero_i();
  return load_word(reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(data) + wide_lane<K>(o)));
}

// The four pixels' texel words, lane k = pixel k: four 4-byte loads, less
// those of the pixels whose bit in `skip` is set (their lanes are zero).
U8_INLINE I4 gather_words(const uint8_t* data, const TexelOffsets& o, int skip = 0) {
  return join_words(texel_word<0>(data, o, skip), texel_word<1>(data, o, skip), texel_word<2>(data, o, skip),
                    texel_word<3>(data, o, skip));
}

}  // namespace U8_NS
}  // namespace u8

// One member: the entry of sampler s in layout L (Layout::Planar for the
// transposed tables, Layout::Pixel for the plain ones), whose sampling
// function is fn<s, L>(rec, x, y, z) returning the Quad.
#define U8_READ4_3D_MEMBER(s, words, layout, L, fn)                                           \
  U8_QUAD_ENTRY(read4_3d_ff, words, layout, (const ImageRecord* rec, F4 x, F4 y, F4 z)) { \
    store_quad(out, fn<s, L>(rec, x, y, z));                                                  \
  }
// Both layouts of every sampler of `list` (an X-macro list of
// tables/sampler.h, e.g. U8_NEAREST_SAMPLERS).
#define U8_READ4_3D_MEMBERS(list, fn)                          \
  list(U8_READ4_3D_MEMBER, transposed, Layout::Planar, fn) \
  list(U8_READ4_3D_MEMBER, plain, Layout::Pixel, fn)
