// The horizontal-run path of the AVX unnormalized linear row reads, called
// with run values the test computes (the frame's part), so that the path is
// tested on its own until the row-read entries exist. Edge groups call the
// four-pixel read compiled here; replicated runs call the single read the
// test passes (the library's clamp_edge single read, from its table).
// Compiled once per build; only the AVX build has this path.
#include "quad2d/read4.h"
#include "rows/linear_row_avx_horizontal.h"

#if U8_ISA_AVX

using namespace u8;
using namespace u8::U8_NS;

namespace {

// The test's copy of the run values: plain scalars in this order.
struct ProbeRun {
  uint64_t groups;
  int32_t n, dx, i0x, c0, top, bottom, x_single, y_single;
  float wx, wy, x0, y0, step_x;
};
using SingleRead = F4 (*)(const ImageRecord*, F4);

template <int S, Layout L>
struct ProbeGroups {
  const ImageRecord* r;
  const ProbeRun& run;
  RunGroups<L> out;
  SingleRead single;

  // Lane j at k = float(n + 4g + j), x = x0 + dx k (product, then sum).
  void edge(uint64_t g) {
    const I4 m = add_i(splat_i(add_wrap(run.n, static_cast<int32_t>(4 * g))), read_const_i(r, rc::laneIndex));
    const F4 x = add_first(splat(run.x0), mul(splat(run.step_x), to_float(m)));
    out.store(g, Read4_2d<S, L>::read(r, x, splat(run.y0)));
  }
  void zero(uint64_t g) { out.store(g, opaque_zero_quad()); }
  void replicate(uint64_t a, uint64_t b) {
    const F4 k = to_float(splat_i(add_wrap(run.n, static_cast<int32_t>(4 * a))));
    const F4 x = add_first(splat(run.x0), mul(splat(run.step_x), k));
    const F4 p = single(r, _mm_setr_ps(lane<0>(x), run.y0, 0.0f, 0.0f));
    Quad q;
    if constexpr (L == Layout::Pixel) q = quad_of(p, p, p, p);
    else q = quad_of(broadcast<0>(p), broadcast<1>(p), broadcast<2>(p), broadcast<3>(p));
    for (uint64_t g = a; g < b; ++g) out.store(g, q);
  }
};

template <int S, Layout L>
void probe(const ImageRecord* r, const ProbeRun& p, float* const out[4], SingleRead single) {
  const HorizontalRun run{p.groups, p.n, p.dx, p.i0x, p.c0, p.top, p.bottom, p.x_single != 0, p.y_single != 0,
                          splat(p.wx), splat(p.wy)};
  RunGroups<L> groups;
  if constexpr (L == Layout::Pixel) groups = {out[0]};
  else groups = {out[0], out[1], out[2], out[3]};
  ProbeGroups<S, L> services{r, p, groups, single};
  horizontal_run<L, address_mode(S)>(r, run, groups, services);
}

}  // namespace

// sampler 17 (clamp) or 18 (clamp_edge); transposed: four planes, else one
// pixel array in out[0].
extern "C" void u8_row_horizontal_probe_AVX10(const ImageRecord* r, const ProbeRun* run, int sampler, int transposed,
                                              float* const out[4], SingleRead single) {
  if (sampler == 17) {
    if (transposed) probe<17, Layout::Planar>(r, *run, out, single);
    else probe<17, Layout::Pixel>(r, *run, out, single);
  } else {
    if (transposed) probe<18, Layout::Planar>(r, *run, out, single);
    else probe<18, Layout::Pixel>(r, *run, out, single);
  }
}

#endif
