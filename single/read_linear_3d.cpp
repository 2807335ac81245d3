// Single-pixel trilinear reads of 3D images: __read_3d_ff_*_linear_*.
//
// x, y and z are split together; slices are the 2D planes of the bilinear
// reads, blended along z. The scaling order is chosen once for the whole
// footprint: border blend when any of its indices is a border index (clamp),
// wrapped pair when the x pair wrapped (clamp_repeat; a wrap on y or z only
// changes that axis's step), raw row blend otherwise. Unlike the 2D wrapped
// pair, a single-texel y axis is never blended here.
#include "single/linear_fetch.h"
#include "tables/sampler.h"

namespace u8 {
namespace U8_NS {
namespace {

template <Order O>
U8_INLINE F4 volume(const uint8_t* p, uint64_t dx, uint64_t dy, uint64_t dz, const Axis& x, const Axis& y,
                    const Axis& z, F4 inv255) {
  const F4 s0 = (O == Order::Border && z.i0 < 0) ? zero_f() : plane<O>(p, dx, dy, x, y, inv255);
  if (z.single) return s0;
  const F4 s1 = (O == Order::Border && z.i1 < 0) ? zero_f() : plane<O>(step_by(p, dz), dx, dy, x, y, inv255);
  return lerp(s0, s1, z.w);
}

template <int S>
U8_INLINE F4 read_trilinear(const ImageRecord* r, F4 c) {
  constexpr int kAddress = address_mode(S);
  const LinearSplit s = linear_split<kAddress, normalized(S)>(c, load_size(r), load_max_index(r));
  const Axis x = axis<0>(s), y = axis<1>(s), z = axis<2>(s);
  const F4 inv255 = read_const(r, rc::inv255);
  const uint8_t* p = texel_address(r, x.i0, y.i0, z.i0);
  const uint64_t dx = axis_step(x, 4), dy = axis_step(y, r->rowPitch), dz = axis_step(z, r->slicePitch);

  if constexpr (kAddress == kClamp) {
    if (border_lanes(s) & 0x7) return volume<Order::Border>(p, dx, dy, dz, x, y, z, inv255);
  }
  if constexpr (kAddress == kClampRepeat) {
    if (!x.single && x.i0 > x.i1) return volume<Order::Wrapped>(p, dx, dy, dz, x, y, z, inv255);
  }
  return volume<Order::RawRow>(p, dx, dy, dz, x, y, z, inv255);
}

}  // namespace
}  // namespace U8_NS
}  // namespace u8

using namespace u8;
using namespace u8::U8_NS;

#define U8_READ_TRILINEAR(s, words, family)                               \
  U8_ENTRY(F4, family, words, transposed, (const ImageRecord* r, F4 c)) { \
    return read_trilinear<s>(r, c);                                       \
  }

U8_LINEAR_SAMPLERS(U8_READ_TRILINEAR, read_3d_ff)
