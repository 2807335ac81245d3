// The row reads' group loop, instantiated with a four-pixel read that
// returns its own coordinates (quarters x, y, x, y) instead of sampling:
// compiled once per build with that build's flags, the output of a probe
// call shows every coordinate the loop formed, NaN payloads included, which
// no sampled result can.
#include "rows/row_read.h"

using namespace u8;
using namespace u8::U8_NS;

namespace {
struct EchoRead4 {
  U8_INLINE static Quad read(const ImageRecord*, F4 x, F4 y) {
#if U8_ISA_AVX
    return {_mm256_set_m128(y, x), _mm256_set_m128(y, x)};
#else
    return {{x, y, x, y}};
#endif
  }
};
}  // namespace

#define U8_ROW_PROBE(layout) "u8_row_probe_" #layout "_" U8_SUFFIX_STR

extern "C" __attribute__((visibility("hidden"))) int32_t u8_row_probe_transposed(
    const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* pr, float* pg, float* pb,
    float* pa) __asm__(U8_ROW_PROBE(transposed));
extern "C" int32_t u8_row_probe_transposed(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,
                                           float* pr, float* pg, float* pb, float* pa) {
  return row_read<EchoRead4>(r, n, count, start, step, RowOutput<Layout::Planar>{pr, pg, pb, pa});
}

extern "C" __attribute__((visibility("hidden"))) int32_t u8_row_probe_plain(
    const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* px) __asm__(U8_ROW_PROBE(plain));
extern "C" int32_t u8_row_probe_plain(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,
                                      float* px) {
  return row_read<EchoRead4>(r, n, count, start, step, RowOutput<Layout::Pixel>{px});
}
