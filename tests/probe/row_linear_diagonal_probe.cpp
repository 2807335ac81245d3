// The diagonal-run path of the AVX build's unnormalized linear row reads,
// called on its own: the test hands over the run values that the row read
// forms, the probe runs the path of the given sampler and layout. Compiled
// for every build, defined in the AVX one only, the path's only build.
#include "pixel/simd.h"

#if U8_ISA_AVX
#include "rows/linear_row_avx_diagonal.h"
#include "tests/probe/row_linear_diagonal_probe.h"

using namespace u8;
using namespace u8::U8_NS;

namespace {

DiagonalRun run_of(const DiagonalProbeRun& p) {
  return {p.groups,    p.n,         p.dx,        p.dy,         p.c0,           p.r0,
          splat(p.wx), splat(p.wy), p.single_x != 0, p.single_y != 0, p.width, p.height,
          _mm_load_ps(p.start), _mm_load_ps(p.step)};
}

template <int S>
void probe(const ImageRecord* r, const DiagonalProbeRun* p, float* const out[4], int transposed) {
  if (transposed) diagonal_run<S, Layout::Planar>(r, run_of(*p), RowOutput<Layout::Planar>{out[0], out[1], out[2], out[3]});
  else diagonal_run<S, Layout::Pixel>(r, run_of(*p), RowOutput<Layout::Pixel>{out[0]});
}

}  // namespace

extern "C" void u8_diagonal_probe_AVX10(const ImageRecord* r, const DiagonalProbeRun* p, float* const out[4], int clamp_edge,
                                        int transposed) {
  if (clamp_edge) probe<18>(r, p, out, transposed);
  else probe<17>(r, p, out, transposed);
}
#endif
