// The unnormalized linear clamp row reads (sampler 17) on the runs their
// inline loops take, in pixels per second per build and layout: horizontal
// runs of each loop kind (x step 1, 2 and 3 either way, x on a texel centre
// or between two, y between two rows) and one diagonal run, all inside the
// image, through the table slots and the test host.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/row_read_loop.h"
#include "tables/tables.h"
#include "tests/host/host.h"

namespace {

using host::Build;
using V4 = __attribute__((vector_size(16))) float;

constexpr int kWidth = 1024, kHeight = 272;  // tall enough for a diagonal run of kRun pixels
constexpr uint64_t kRun = 256;  // pixels per call

const host::Image& image() {
  static host::Image img(kWidth, kHeight);
  return img;
}

struct Run {
  const char* name;
  float x0, dx, dy;
};
// x0 ends in .5 on a texel centre, .25 between two texels; every run stays
// inside the image (3 * 256 columns from 1 or back from 1000).
const Run kRuns[] = {
    {"horizontal/dx_1/centre", 1.5f, 1, 0},      {"horizontal/dx_1/two_texels", 1.25f, 1, 0},
    {"horizontal/dx_-1/centre", 1000.5f, -1, 0}, {"horizontal/dx_-1/two_texels", 1000.25f, -1, 0},
    {"horizontal/dx_2/centre", 1.5f, 2, 0},      {"horizontal/dx_2/two_texels", 1.25f, 2, 0},
    {"horizontal/dx_-2/centre", 1000.5f, -2, 0}, {"horizontal/dx_-2/two_texels", 1000.25f, -2, 0},
    {"horizontal/dx_3/centre", 1.5f, 3, 0},      {"horizontal/dx_3/two_texels", 1.25f, 3, 0},
    {"horizontal/dx_-3/centre", 1000.5f, -3, 0}, {"horizontal/dx_-3/two_texels", 1000.25f, -3, 0},
    {"diagonal/dx_1_dy_1/two_texels", 1.25f, 1, 1},
};

void bench_run(benchmark::State& state, Build b, bool t, const Run& run) {
  if (!host::cpu_supports(b)) {
    state.SkipWithError("this processor cannot run the build");
    return;
  }
  constexpr int kSampler = 17;
  const u8::EntryPoint e = t ? host::transposed_slot(b, u8::transposed::read_array_2d_ff + kSampler)
                             : host::plain_slot(b, u8::plain::read_array_2d_ff + kSampler);
  // y between rows 3 and 4.
  const V4 start = {run.x0, 3.75f, 0.0f, 0.0f}, step = {run.dx, run.dy, 0.0f, 0.0f};
  bench::row_read_loop<kRun>(state, e, t, image().record(), start, step);
}

// Names: read_array/unnormalized_linear_clamp/<run>/<layout>/<build>.
const bool kRegistered = [] {
  for (const Run& run : kRuns)
    for (bool t : {true, false})
      for (Build b : host::kBuilds)
        benchmark::RegisterBenchmark((std::string("read_array/unnormalized_linear_clamp/") + run.name +
                                      (t ? "/transposed/" : "/plain/") + host::build_name(b))
                                         .c_str(),
                                     [b, t, &run](benchmark::State& st) { bench_run(st, b, t, run); });
  return true;
}();

}  // namespace
