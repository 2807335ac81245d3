// Single-pixel bilinear reads of 2D images and 2D image arrays
// (__read_2d_ff_*_linear_*, __read_2d_arr_ff_*_linear_*), the dedicated 1D
// and 1D-array linear clamp reads (__read_1d_ff, __read_1d_arr_ff), and the
// plain twin of the unnormalized clamp_edge read that the plain row reads
// call (it stands in no table).
//
// The 2D and image-array reads are read_bilinear (single/read_bilinear.h,
// where their scaling orders are described). An image-array read is the 2D read of its layer: the layer rule picks one
// layer, which moves the first texel by layer * slicePitch and nothing else.
#include "single/read_bilinear.h"
#include "tables/sampler.h"

namespace u8 {
namespace U8_NS {
namespace {

// The 1D and 1D-array linear clamp reads blend along x only, on one row.
// The 1D read takes the row from lane 1 by the clamp split of the y lanes
// (floor(y - 0.5), -1 beyond maxIndex) with no border test. Both host
// conventions for 1D images keep that row on row 0: a one-row record with
// rowPitch 0 and lane 1 = 0 (row -1 is then row 0's bytes), or lane 1 = 0.5
// (row 0). Any other lane 1 would address whatever row it names, outside
// the image too; raising a negative row to 0 keeps the read inside and
// changes neither convention (with rowPitch 0 rows -1 and 0 are the same
// bytes). The 1D-array read always uses row 0 of its layer.
template <bool Normalized, bool Layered>
U8_INLINE F4 read_linear_row(const ImageRecord* r, F4 c) {
  const LinearSplit s = linear_split<kClamp, Normalized>(c, load_size(r), load_max_index(r));
  const Axis x = axis<0>(s);
  const F4 inv255 = read_const(r, rc::inv255);
  const uint8_t* p;
  if constexpr (Layered)
    p = texel_address(r, x.i0, 0, lane<2>(trunc_i(layer_float(r, c))));
  else
    p = texel_address(r, x.i0, lane<1>(s.i0) < 0 ? 0 : lane<1>(s.i0));
  const uint64_t dx = axis_step(x, 4);

  if (x.i0 >= 0 && x.i1 >= 0) return row<Order::RawRow>(p, dx, x, inv255);
  // Both border (single-texel beyond the edge, infinities, NaN): no blend,
  // so a NaN weight never reaches the result.
  if (x.i0 < 0 && x.i1 < 0) return zero_f();
  return row<Order::Border>(p, dx, x, inv255);
}

}  // namespace
}  // namespace U8_NS
}  // namespace u8

using namespace u8;
using namespace u8::U8_NS;

#define U8_READ_BILINEAR(s, words, family, layered)                       \
  U8_ENTRY(F4, family, words, transposed, (const ImageRecord* r, F4 c)) { \
    return read_bilinear<s, layered>(r, c);                               \
  }
#define U8_READ_LINEAR_ROW(s, words, family, layered)                     \
  U8_ENTRY(F4, family, words, transposed, (const ImageRecord* r, F4 c)) { \
    return read_linear_row<normalized(s), layered>(r, c);                 \
  }

U8_LINEAR_SAMPLERS(U8_READ_BILINEAR, read_2d_ff, false)
U8_LINEAR_SAMPLERS(U8_READ_BILINEAR, read_2d_arr_ff, true)
U8_1D_SAMPLERS(U8_READ_LINEAR_ROW, read_1d_ff, false)
U8_1D_SAMPLERS(U8_READ_LINEAR_ROW, read_1d_arr_ff, true)

// The plain twin of __read_2d_ff_unnormalized_linear_clamp_edge_transposed:
// the same computation under the plain layout's name.
U8_ENTRY(F4, read_2d_ff, unnormalized_linear_clamp_edge, plain, (const ImageRecord* r, F4 c)) {
  return read_bilinear<18, false>(r, c);
}
