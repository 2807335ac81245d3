// The sloped runs of the unnormalized linear row reads (clamp and
// clamp_edge, both layouts), reachable before their entries are: each probe
// takes the row-read arguments, forms the run values a sloped run is handed
// (start limit, weights, centre flags, first column and row, integral
// steps) and runs the sloped procedure. Callers pass only runs the path
// choice would send there. SSE builds only: the AVX row reads cut their
// runs otherwise.
#include "pixel/build.h"

#if !U8_ISA_AVX
#include "rows/linear_row_sloped.h"

using namespace u8;
using namespace u8::U8_NS;

namespace {
template <int S>
SlopedRun sloped_values(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step) {
  const F4 s = address_mode(S) == kClampEdge ? min_b(start, splat(1073741824.0f)) : start;
  const F4 u = add(s, splat(-0.5f));
  const F4 f = floor_in_int32(u);
  const F4 w = sub(u, f);
  const I4 i0 = round_i(f);
  const I4 d = round_i(step);
  const int centres = movemask(cmp_eq(u, f));
  const int32_t dx = lane<0>(d), dy = lane<1>(d);
  auto first = [n](int32_t step_i, int32_t i) {
    return static_cast<int32_t>(static_cast<uint32_t>(step_i) * static_cast<uint32_t>(n) + static_cast<uint32_t>(i));
  };
  return {(count + 3) >> 2, n, s, step, first(dx, lane<0>(i0)), first(dy, lane<1>(i0)), dx, dy,
          lane<0>(w), lane<1>(w), (centres & 1) != 0, (centres & 2) != 0,
          static_cast<int32_t>(static_cast<uint32_t>(r->maxIndex[0]) + 1u),
          static_cast<int32_t>(static_cast<uint32_t>(r->maxIndex[1]) + 1u)};
}
}  // namespace

#define U8_SLOPED_PROBES(s, mode)                                                                                 \
  extern "C" __attribute__((visibility("hidden"))) int32_t u8_sloped_probe_##mode##_transposed(                  \
      const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* pr, float* pg, float* pb,         \
      float* pa) __asm__("u8_sloped_probe_" #mode "_transposed_" U8_SUFFIX_STR);                                   \
  extern "C" int32_t u8_sloped_probe_##mode##_transposed(const ImageRecord* r, int32_t n, uint64_t count,         \
                                                          F4 start, F4 step, float* pr, float* pg, float* pb,     \
                                                          float* pa) {                                            \
    sloped_run<s, Layout::Planar>(r, sloped_values<s>(r, n, count, start, step),                                  \
                                  RowOutput<Layout::Planar>{pr, pg, pb, pa});                                     \
    return 0;                                                                                                     \
  }                                                                                                               \
  extern "C" __attribute__((visibility("hidden"))) int32_t u8_sloped_probe_##mode##_plain(                       \
      const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* px)                              \
      __asm__("u8_sloped_probe_" #mode "_plain_" U8_SUFFIX_STR);                                                  \
  extern "C" int32_t u8_sloped_probe_##mode##_plain(const ImageRecord* r, int32_t n, uint64_t count, F4 start,    \
                                                     F4 step, float* px) {                                        \
    sloped_run<s, Layout::Pixel>(r, sloped_values<s>(r, n, count, start, step), RowOutput<Layout::Pixel>{px});    \
    return 0;                                                                                                     \
  }

U8_SLOPED_PROBES(17, clamp)
U8_SLOPED_PROBES(18, clamp_edge)

#endif
