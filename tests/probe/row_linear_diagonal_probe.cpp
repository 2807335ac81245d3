// The AVX unnormalized linear row reads with their diagonal runs, called
// before the row-read entries exist: the frame with the real diagonal path,
// so a diagonal run goes through the run values, the selection and the
// group services as the entries will take it. A horizontal run stores a
// NaN marker (it has its own probe); the single read (constant runs only)
// is the one the test passes. Compiled once per build; only the
// AVX build has these row reads.
#include "pixel/simd.h"

#if U8_ISA_AVX
#include "rows/linear_row_avx_diagonal.h"

using namespace u8;
using namespace u8::U8_NS;

namespace {

struct DiagonalProbePaths {
  template <int S, Layout L>
  static void horizontal(const ImageRecord*, const LinearRun&, const LinearRowServices<S, L>& sv) {
    sv.fill(0, sv.run.groups, bits_f(0x7FC0A001u));
  }
  template <int S, Layout L>
  static void diagonal(const ImageRecord* r, const LinearRun& run, const LinearRowServices<S, L>& sv) {
    diagonal_path<S, L>(r, run, sv);
  }
};

}  // namespace

// sampler 17 (clamp) or 18 (clamp_edge); transposed: four planes, else one
// pixel array in out[0].
extern "C" int32_t u8_linear_row_diagonal_probe_AVX10(const ImageRecord* r, int32_t n, uint64_t count, F4 start,
                                                      F4 step, int sampler, int transposed, float* const out[4],
                                                      SingleRead single) {
  const RowOutput<Layout::Planar> planes{out[0], out[1], out[2], out[3]};
  const RowOutput<Layout::Pixel> pixels{out[0]};
  if (sampler == 17)
    return transposed ? linear_row_read_avx<17, DiagonalProbePaths>(r, n, count, start, step, planes, single)
                      : linear_row_read_avx<17, DiagonalProbePaths>(r, n, count, start, step, pixels, single);
  return transposed ? linear_row_read_avx<18, DiagonalProbePaths>(r, n, count, start, step, planes, single)
                    : linear_row_read_avx<18, DiagonalProbePaths>(r, n, count, start, step, pixels, single);
}
#endif
