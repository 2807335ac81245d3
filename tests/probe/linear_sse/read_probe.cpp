// The row reads of the SSE design with their horizontal and diagonal runs
// replaced by recorders: a run those paths would take is stored as the run
// values the set-up handed over (every group the same 16 floats, see
// record), every other run is computed by the real set-up, zero-step run,
// general and fixed-row paths.
#include "rows/linear_sse/read.h"
#include "tests/probe/row_probe_entries.h"

using namespace u8;
using namespace u8::U8_NS;
using namespace u8::U8_NS::linear_sse;

namespace {

// Floats 0..15 of every group: path (1 forward, 2 backward, 3 diagonal), wx,
// wy, c0, r0, W, H, sign case, x centre, y centre, int dx, int dy, i1.x,
// i1.y, s.x, s.y.
template <Layout L>
void record(int path, const LinearRun& run, const RowOutput<L>& out) {
  const F4 a = _mm_setr_ps(float(path), run.wx, run.wy, float(run.c0));
  const F4 b = _mm_setr_ps(float(run.r0), float(run.width), float(run.height), float(run.sign_case));
  const F4 c = _mm_setr_ps(float(run.x_centre), float(run.y_centre), float(run.int_dx), float(run.int_dy));
  const F4 d = _mm_setr_ps(float(lane<0>(run.i1)), float(run.r1()), lane<0>(run.start), lane<1>(run.start));
  for (uint64_t g = 0; g < run.groups; ++g) out.store(g, quad_of(a, b, c, d));
}

template <int S, Layout L>
struct RecordHorizontal {
  static void forward(const LinearRun& run, const RowOutput<L>& out) { record(1, run, out); }
  static void backward(const LinearRun& run, const RowOutput<L>& out) { record(2, run, out); }
};
template <int S, Layout L>
struct RecordDiagonal {
  static void run(const LinearRun& run, const RowOutput<L>& out) { record(3, run, out); }
};

template <int S, Layout L>
int32_t probe(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, RowOutput<L> out) {
  return linear_row_read<S, L, RecordHorizontal<S, L>, RecordDiagonal<S, L>>(r, n, count, start, step, out);
}

}  // namespace

U8_ROW_PROBE_ENTRIES(u8_linear_row_probe_clamp, 17, probe)
U8_ROW_PROBE_ENTRIES(u8_linear_row_probe_clamp_edge, 18, probe)
