// Single-pixel nearest reads with float coordinates of 2D images, 3D images
// and 2D image arrays: __read_{2d,3d,2d_arr}_{ff,if,uf}_*_nearest_*. The 1D
// and 1D-array blocks hold the 2D and 2D-array float entries themselves.
//
// One evaluation of the nearest rule on all four coordinate lanes, one
// 4-byte load, and for float results one conversion and one multiplication.
// Only the clamp members branch, once, on the sign bits of their used lanes.
// Image arrays take x and y exactly as the 2D reads do and the layer from
// lane 2 by the layer rule, which ignores the address mode and never makes
// a border.
#include "pixel/layer.h"
#include "pixel/nearest.h"
#include "pixel/texel.h"
#include "tables/sampler.h"

namespace u8 {
namespace U8_NS {
namespace {

template <Geom G, int S, Result R>
U8_INLINE I4 read_nearest(const ImageRecord* r, F4 c) {
  constexpr int kAddress = address_mode(S);
  const I4 idx = nearest_index<kAddress, normalized(S)>(c, load_size(r));
  if constexpr (kAddress == kClamp) {
    // The layer of an array never makes a border: x and y decide alone.
    constexpr int used = G == Geom::k3D ? 0x7 : 0x3;
    if (out_of_range_lanes(idx) & used) return border_colour();
  }
  const uint8_t* p;
  if constexpr (G == Geom::k2D) {
    p = texel_address(r, lane<0>(idx), lane<1>(idx));
  } else if constexpr (G == Geom::k3D) {
    p = texel_address(r, lane<0>(idx), lane<1>(idx), lane<2>(idx));
  } else {
    // The layer is integral and in 0 .. N - 1, so truncation is exact.
    const I4 layer = trunc_i(layer_float(r, c));
    p = texel_address(r, lane<0>(idx), lane<1>(idx), lane<2>(layer));
  }
  return convert_texel<R>(r, load_texel(p));
}

}  // namespace
}  // namespace U8_NS
}  // namespace u8

using namespace u8;
using namespace u8::U8_NS;

#define U8_READ_NEAREST_F(s, words, family, geom)                         \
  U8_ENTRY(F4, family, words, transposed, (const ImageRecord* r, F4 c)) { \
    return as_f(read_nearest<geom, s, Result::Float>(r, c));              \
  }
#define U8_READ_NEAREST_I(s, words, family, geom)                         \
  U8_ENTRY(I4, family, words, transposed, (const ImageRecord* r, F4 c)) { \
    return read_nearest<geom, s, Result::Int>(r, c);                      \
  }

U8_NEAREST_SAMPLERS(U8_READ_NEAREST_F, read_2d_ff, Geom::k2D)
U8_NEAREST_SAMPLERS(U8_READ_NEAREST_F, read_3d_ff, Geom::k3D)
U8_NEAREST_SAMPLERS(U8_READ_NEAREST_F, read_2d_arr_ff, Geom::k2DArray)
U8_NEAREST_SAMPLERS(U8_READ_NEAREST_I, read_2d_if, Geom::k2D)
U8_NEAREST_SAMPLERS(U8_READ_NEAREST_I, read_3d_if, Geom::k3D)
U8_NEAREST_SAMPLERS(U8_READ_NEAREST_I, read_2d_arr_if, Geom::k2DArray)
// The uint entries compute exactly what their int twins compute; they stay
// separate functions (and separate table entries).
U8_NEAREST_SAMPLERS(U8_READ_NEAREST_I, read_2d_uf, Geom::k2D)
U8_NEAREST_SAMPLERS(U8_READ_NEAREST_I, read_3d_uf, Geom::k3D)
U8_NEAREST_SAMPLERS(U8_READ_NEAREST_I, read_2d_arr_uf, Geom::k2DArray)
