// Two probes of the row reads of the AVX design, of one call shape:
//  - the frame probe: the set-up, path choice, general path, fixed-row
//    path and group services, with the horizontal and diagonal runs
//    replaced by markers (every value of the run a NaN naming the path), so
//    that the tests see which path the frame chose;
//  - the horizontal probe: the frame with its real horizontal runs; a
//    diagonal run stores nothing.
// The single read is the one the test passes (the library's, from its table).
#include "rows/linear_avx/read.h"

using namespace u8;
using namespace u8::U8_NS;
using namespace u8::U8_NS::linear_avx;

namespace {

constexpr uint32_t kHorizontalMark = 0x7FC0A001u, kDiagonalMark = 0x7FC0A002u;

struct MarkPaths {
  template <int S, Layout L>
  static void mark(const LinearRowServices<S, L>& sv, uint32_t bits) {
    const F4 v = bits_f(bits);
    sv.pixel_groups(0, sv.run.groups, v);
  }
  template <int S, Layout L>
  static void horizontal(const ImageRecord*, const LinearRun&, const LinearRowServices<S, L>& sv) {
    mark(sv, kHorizontalMark);
  }
  template <int S, Layout L>
  static void diagonal(const ImageRecord*, const LinearRun&, const LinearRowServices<S, L>& sv) {
    mark(sv, kDiagonalMark);
  }
};

struct HorizontalPaths {
  template <int S, Layout L>
  static void horizontal(const ImageRecord* r, const LinearRun& run, const LinearRowServices<S, L>& sv) {
    horizontal_path<S, L>(r, run, sv);
  }
  template <int S, Layout L>
  static void diagonal(const ImageRecord*, const LinearRun&, const LinearRowServices<S, L>&) {}
};

// sampler 17 (clamp) or 18 (clamp_edge); transposed: four planes, else one
// pixel array in out[0].
template <class Paths>
int32_t dispatch(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, int sampler, int transposed,
                 float* const out[4], SingleRead single) {
  const RowOutput<Layout::Planar> planes{out[0], out[1], out[2], out[3]};
  const RowOutput<Layout::Pixel> pixels{out[0]};
  if (sampler == 17)
    return transposed ? linear_row_read_avx<17, Paths>(r, n, count, start, step, planes, single)
                      : linear_row_read_avx<17, Paths>(r, n, count, start, step, pixels, single);
  return transposed ? linear_row_read_avx<18, Paths>(r, n, count, start, step, planes, single)
                    : linear_row_read_avx<18, Paths>(r, n, count, start, step, pixels, single);
}

}  // namespace

extern "C" int32_t u8_linear_avx_frame_probe_AVX10(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,
                                                   int sampler, int transposed, float* const out[4],
                                                   SingleRead single) {
  return dispatch<MarkPaths>(r, n, count, start, step, sampler, transposed, out, single);
}

extern "C" int32_t u8_linear_avx_horizontal_probe_AVX10(const ImageRecord* r, int32_t n, uint64_t count, F4 start,
                                                        F4 step, int sampler, int transposed, float* const out[4],
                                                        SingleRead single) {
  return dispatch<HorizontalPaths>(r, n, count, start, step, sampler, transposed, out, single);
}
