// __read_array_2d_ff_unnormalized_linear_clamp[_edge][_transposed], AVX
// build: the row reads of the unnormalized linear clamp and clamp_edge
// samplers (17, 18), both layouts. The frame (rows/linear_avx/read.h) picks
// one path per call; the horizontal and diagonal runs have headers of their
// own.
#include "rows/linear_avx/diagonal.h"
#include "rows/linear_avx/read.h"

using namespace u8;
using namespace u8::U8_NS;
using namespace u8::U8_NS::linear_avx;

// The single reads of the zero-step run and of the replicated runs, called
// by their symbols: the transposed clamp read, and the clamp_edge read of
// each layout (the plain one stands in no table).
#define U8_SINGLE_READ(name, words, layout)                                                     \
  extern "C" __attribute__((visibility("hidden"))) F4 name(const ImageRecord*, F4) __asm__( \
      U8_ENTRY_NAME(read_2d_ff, words, layout))
U8_SINGLE_READ(u8_single_clamp_transposed, unnormalized_linear_clamp, transposed);
U8_SINGLE_READ(u8_single_clamp_edge_transposed, unnormalized_linear_clamp_edge, transposed);
U8_SINGLE_READ(u8_single_clamp_edge_plain, unnormalized_linear_clamp_edge, plain);

namespace u8 {
namespace U8_NS {
namespace linear_avx {
namespace {

// The horizontal and diagonal runs as the frame hands them over.
struct RowPaths {
  template <int S, Layout L>
  static void horizontal(const ImageRecord* r, const LinearRun& run, const LinearRowServices<S, L>& sv) {
    horizontal_path<S, L>(r, run, sv);
  }
  template <int S, Layout L>
  static void diagonal(const ImageRecord* r, const LinearRun& run, const LinearRowServices<S, L>& sv) {
    diagonal_path<S, L>(r, run, sv);
  }
};

// The plain clamp member's zero-step run has the bits of the transposed
// clamp read at the start, which it calls.
template <int S, Layout L>
U8_INLINE int32_t linear_rows(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, RowOutput<L> out) {
  const SingleRead single = address_mode(S) == kClamp ? u8_single_clamp_transposed
                            : L == Layout::Planar      ? u8_single_clamp_edge_transposed
                                                       : u8_single_clamp_edge_plain;
  return linear_row_read_avx<S, RowPaths>(r, n, count, start, step, out, single);
}

}  // namespace
}  // namespace linear_avx
}  // namespace U8_NS
}  // namespace u8

U8_ROW_LINEAR_CLAMP_SAMPLERS(U8_ROW_READ_ENTRIES, linear_rows)
