// The three procedures the unnormalized linear row reads hand groups to:
//
//  - edge group: one group by the four-pixel read of the same sampler,
//    build and layout, at the group's own coordinates. It applies the
//    address mode lane by lane, so a group inside, outside or across an
//    edge is one call; its bits are the four-pixel read's (which can differ
//    in the last place from the inline paths around it).
//  - zero groups (clamp): every channel +0.0, nothing loaded.
//  - edge replication (clamp_edge horizontal runs): groups a .. b - 1 wholly
//    beyond one edge on the run's row all clamp to that edge column with
//    the run's y weight, so one single-pixel read at pixel 0 of group a
//    stands for every pixel of them.
#pragma once

#include "rows/linear_sse/run.h"
#include "single/read_bilinear.h"

namespace u8 {
namespace U8_NS {
namespace linear_sse {

template <int S, Layout L>
U8_INLINE void edge_group(const LinearRun& run, const RowOutput<L>& out, uint64_t g, F4 x, F4 y) {
  out.store(g, Read4_2d<S, L>::read(run.record, x, y));
}

// Groups a .. end - 1 as +0.0. The zero is opaque to the compiler: a loop
// storing a known zero becomes a call of memset otherwise.
template <Layout L>
U8_INLINE void zero_groups(const RowOutput<L>& out, uint64_t a, uint64_t end) {
  const Quad z = opaque_zero_quad();
  for (uint64_t g = a; g < end; ++g) out.store(g, z);
}

// Pixel p in every pixel of groups a .. end - 1.
template <Layout L>
U8_INLINE void pixel_groups(const RowOutput<L>& out, uint64_t a, uint64_t end, F4 p) {
  const Quad q = replicated_pixel<L>(p);
  for (uint64_t g = a; g < end; ++g) out.store(g, q);
}

// The single-pixel bilinear read of the member's address mode (both layouts
// take the same value: a single read returns one RGBA pixel).
template <int S>
U8_INLINE F4 single_read(const ImageRecord* r, F4 c) {
  return read_bilinear<S, false>(r, c);
}

// clamp_edge: groups a .. end - 1 (a < end) replicate the single read at
// (dx * float32(int32(n + 4a)) + x0, y0).
template <int S, Layout L>
U8_INLINE void edge_replication(const LinearRun& run, const RowOutput<L>& out, uint64_t a, uint64_t end) {
  static_assert(address_mode(S) == kClampEdge, "edge replication is a clamp_edge procedure");
  const int32_t first = static_cast<int32_t>(static_cast<uint32_t>(run.n) + 4u * static_cast<uint32_t>(a));
  const F4 x = row_position(run.x0(), run.dx(), to_float(splat_i(first)));
  pixel_groups(out, a, end, single_read<S>(run.record, _mm_unpacklo_ps(x, run.y0())));
}

}  // namespace linear_sse
}  // namespace U8_NS
}  // namespace u8
