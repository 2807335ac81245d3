// Integer-coordinate reads of 2D images, 3D images and 2D image arrays:
// __read_{2d,3d,2d_arr}_{fi,ii,ui}_{clamp_none,clamp,clamp_edge}.
//
// All tests and clamps are signed 32-bit against maxIndex, lane by lane. The
// 2D-array clamp and clamp_edge members take the whole coordinate through
// float32 and the layer rule first, as the float-coordinate array reads do;
// that round trip is why a huge x reads column 0 there under clamp_edge.
#include "pixel/layer.h"
#include "pixel/texel.h"
#include "tables/sampler.h"

namespace u8 {
namespace U8_NS {
namespace {

template <Geom G>
constexpr int used_axes_mask() {
  return G == Geom::k2D ? 0x3 : 0x7;
}

template <Geom G>
U8_INLINE const uint8_t* address(const ImageRecord* r, I4 idx) {
  if constexpr (G == Geom::k2D)
    return texel_address(r, lane<0>(idx), lane<1>(idx));
  else
    return texel_address(r, lane<0>(idx), lane<1>(idx), lane<2>(idx));
}

// Signed clamp of every lane to 0 .. maxIndex.
U8_INLINE I4 clamp_to_image(I4 c, I4 max_index) { return max_i32(min_i32(c, max_index), zero_i()); }

// Lanes negative or beyond maxIndex, as sign bits.
U8_INLINE int outside_lanes(I4 c, I4 max_index) {
  return movemask(or_i(cmp_gt_i(c, max_index), cmp_lt_i(c, zero_i())));
}

template <Geom G, int A, Result R>
U8_INLINE I4 read_int_coords(const ImageRecord* r, I4 c) {
  const I4 max_index = load_max_index(r);
  I4 idx;
  if constexpr (A == kClampNone) {
    // The caller keeps clamp_none coordinates inside the image, and there the
    // clamp changes nothing; beyond that it keeps the load inside the image
    // (and clamps the 2D-array layer to 0 .. layers - 1, as every mode does).
    idx = clamp_to_image(c, max_index);
  } else if constexpr (G != Geom::k2DArray) {
    if constexpr (A == kClamp) {
      if (outside_lanes(c, max_index) & used_axes_mask<G>()) return border_colour();
      idx = c;
    } else {
      idx = clamp_to_image(c, max_index);
    }
  } else {
    const F4 v = to_float(c);
    const F4 layer = layer_float(r, v);
    // x', y' and L' back to int32 (nearest even; 2^31 and beyond give INT32_MIN).
    const I4 xy = round_i(v);
    const I4 l = clamp_to_image(round_i(layer), max_index);
    if constexpr (A == kClamp) {
      if (outside_lanes(xy, max_index) & 0x3) return border_colour();
      idx = select(lanes_i(0, 0, -1, 0), l, xy);
    } else {
      idx = select(lanes_i(0, 0, -1, 0), l, clamp_to_image(xy, max_index));
    }
  }
  return convert_texel<R>(r, load_texel(address<G>(r, idx)));
}

}  // namespace
}  // namespace U8_NS
}  // namespace u8

using namespace u8;
using namespace u8::U8_NS;

#define U8_READ_INT_F(s, words, family, geom)                                  \
  U8_ENTRY(F4, family, words, transposed, (const ImageRecord* r, I4 c)) {      \
    return as_f(read_int_coords<geom, s, Result::Float>(r, c));                \
  }
#define U8_READ_INT_I(s, words, family, geom)                                  \
  U8_ENTRY(I4, family, words, transposed, (const ImageRecord* r, I4 c)) {      \
    return read_int_coords<geom, s, Result::Int>(r, c);                        \
  }

U8_INT_COORD_SAMPLERS(U8_READ_INT_F, read_2d_fi, Geom::k2D)
U8_INT_COORD_SAMPLERS(U8_READ_INT_F, read_3d_fi, Geom::k3D)
U8_INT_COORD_SAMPLERS(U8_READ_INT_F, read_2d_arr_fi, Geom::k2DArray)
U8_INT_COORD_SAMPLERS(U8_READ_INT_I, read_2d_ii, Geom::k2D)
U8_INT_COORD_SAMPLERS(U8_READ_INT_I, read_3d_ii, Geom::k3D)
U8_INT_COORD_SAMPLERS(U8_READ_INT_I, read_2d_arr_ii, Geom::k2DArray)
// The uint entries compute exactly what their int twins compute; they stay
// separate functions (and separate table entries).
U8_INT_COORD_SAMPLERS(U8_READ_INT_I, read_2d_ui, Geom::k2D)
U8_INT_COORD_SAMPLERS(U8_READ_INT_I, read_3d_ui, Geom::k3D)
U8_INT_COORD_SAMPLERS(U8_READ_INT_I, read_2d_arr_ui, Geom::k2DArray)
