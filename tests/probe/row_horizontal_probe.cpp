// The AVX unnormalized linear row reads with their horizontal runs, called
// before the row-read entries exist: the frame, its group services and the
// horizontal-run path as the entries will have them. Diagonal runs are not
// given to this probe and store nothing. The single read of the replicated
// runs is the one the test passes (the library's, from its table).
// Compiled once per build; only the AVX build has these row reads.
#include "rows/linear_row_avx.h"

#if U8_ISA_AVX

using namespace u8;
using namespace u8::U8_NS;

namespace {

struct HorizontalPaths {
  template <int S, Layout L>
  static void horizontal(const ImageRecord* r, const LinearRun& run, const LinearRowServices<S, L>& sv) {
    horizontal_path<S, L>(r, run, sv);
  }
  template <int S, Layout L>
  static void diagonal(const ImageRecord*, const LinearRun&, const LinearRowServices<S, L>&) {}
};

}  // namespace

// sampler 17 (clamp) or 18 (clamp_edge); transposed: four planes, else one
// pixel array in out[0].
extern "C" int32_t u8_row_horizontal_probe_AVX10(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,
                                                 int sampler, int transposed, float* const out[4],
                                                 SingleRead single) {
  const RowOutput<Layout::Planar> planes{out[0], out[1], out[2], out[3]};
  const RowOutput<Layout::Pixel> pixels{out[0]};
  if (sampler == 17)
    return transposed ? linear_row_read_avx<17, HorizontalPaths>(r, n, count, start, step, planes, single)
                      : linear_row_read_avx<17, HorizontalPaths>(r, n, count, start, step, pixels, single);
  return transposed ? linear_row_read_avx<18, HorizontalPaths>(r, n, count, start, step, planes, single)
                    : linear_row_read_avx<18, HorizontalPaths>(r, n, count, start, step, pixels, single);
}

#endif
