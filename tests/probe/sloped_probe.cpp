// The unnormalized linear row reads of the SSE builds with the real run
// set-up, path choice and sloped runs, reachable before their entries are.
// Horizontal runs are not built here: a probe call that would take one
// traps, so the tests pass sloped runs only. SSE builds only: the AVX row
// reads cut their runs otherwise.
#include "pixel/build.h"

#if !U8_ISA_AVX
#include "rows/linear_row_sloped.h"

using namespace u8;
using namespace u8::U8_NS;

namespace {
template <int S, Layout L>
struct NoHorizontalRun {
  static void forward(const LinearRun&, const RowOutput<L>&) { __builtin_trap(); }
  static void backward(const LinearRun&, const RowOutput<L>&) { __builtin_trap(); }
};
template <int S, Layout L>
int32_t probe(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, RowOutput<L> out) {
  return linear_row_read<S, L, NoHorizontalRun<S, L>, SlopedRun<S, L>>(r, n, count, start, step, out);
}
}  // namespace

#define U8_SLOPED_PROBES(s, mode)                                                                                 \
  extern "C" __attribute__((visibility("hidden"))) int32_t u8_sloped_probe_##mode##_transposed(                  \
      const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* pr, float* pg, float* pb,         \
      float* pa) __asm__("u8_sloped_probe_" #mode "_transposed_" U8_SUFFIX_STR);                                   \
  extern "C" int32_t u8_sloped_probe_##mode##_transposed(const ImageRecord* r, int32_t n, uint64_t count,         \
                                                          F4 start, F4 step, float* pr, float* pg, float* pb,     \
                                                          float* pa) {                                            \
    return probe<s, Layout::Planar>(r, n, count, start, step, RowOutput<Layout::Planar>{pr, pg, pb, pa});       \
  }                                                                                                               \
  extern "C" __attribute__((visibility("hidden"))) int32_t u8_sloped_probe_##mode##_plain(                       \
      const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* px)                              \
      __asm__("u8_sloped_probe_" #mode "_plain_" U8_SUFFIX_STR);                                                  \
  extern "C" int32_t u8_sloped_probe_##mode##_plain(const ImageRecord* r, int32_t n, uint64_t count, F4 start,    \
                                                     F4 step, float* px) {                                        \
    return probe<s, Layout::Pixel>(r, n, count, start, step, RowOutput<Layout::Pixel>{px});                     \
  }

U8_SLOPED_PROBES(17, clamp)
U8_SLOPED_PROBES(18, clamp_edge)

#endif
