// The frame of the AVX unnormalized linear row reads with its general path,
// fixed row pair and group services, called before the row-read entries
// exist. The horizontal and diagonal runs are replaced by markers (every
// value of the run a NaN naming the path), so the tests see which path the
// frame chose; the paths themselves have their own probes. The single read
// is the one the test passes (the library's, from its table).
// Compiled once per build; only the AVX build has these row reads.
#include "rows/linear_row_avx.h"

#if U8_ISA_AVX

using namespace u8;
using namespace u8::U8_NS;

namespace {

constexpr uint32_t kHorizontalMark = 0x7FC0A001u, kDiagonalMark = 0x7FC0A002u;

struct MarkPaths {
  template <int S, Layout L>
  static void mark(const LinearRowServices<S, L>& sv, uint32_t bits) {
    const F4 v = bits_f(bits);
    sv.fill(0, sv.run.groups, v);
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

}  // namespace

// sampler 17 (clamp) or 18 (clamp_edge); transposed: four planes, else one
// pixel array in out[0].
extern "C" int32_t u8_linear_row_avx_probe_AVX10(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,
                                                 int sampler, int transposed, float* const out[4],
                                                 SingleRead single) {
  const RowOutput<Layout::Planar> planes{out[0], out[1], out[2], out[3]};
  const RowOutput<Layout::Pixel> pixels{out[0]};
  if (sampler == 17)
    return transposed ? linear_row_read_avx<17, MarkPaths>(r, n, count, start, step, planes, single)
                      : linear_row_read_avx<17, MarkPaths>(r, n, count, start, step, pixels, single);
  return transposed ? linear_row_read_avx<18, MarkPaths>(r, n, count, start, step, planes, single)
                    : linear_row_read_avx<18, MarkPaths>(r, n, count, start, step, pixels, single);
}

#endif
