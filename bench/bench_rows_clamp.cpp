// Nearest clamp row reads: pixels per second per build and layout for a
// unit-step row inside the image (interior groups, one 16-byte load each),
// the same texels through the general path (a step of (1, 1e-30): every
// group sampled inline, each a contiguous span), and the same groups as one
// four-pixel read call per group through the table slot, with the scalar
// row model as the baseline in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/row_clamp_calls.h"

namespace {

using namespace row_clamp;
using model::RowCall;

constexpr int kWidth = 1024;
constexpr uint64_t kCount = 1024;  // the whole row: interior groups only

const host::Image& image() {
  static host::Image img(kWidth, 4);
  return img;
}

enum class Kind { UnitStep, General };
RowCall run_of(Kind kind) { return {1, 0, kCount, 0.5f, 1.5f, 1.0f, kind == Kind::UnitStep ? 0.0f : 1e-30f}; }

struct Output {
  Output() {
    for (int i = 0; i < 4; ++i) {
      buf.emplace_back(4 * kCount);
      p[i] = buf.back().p.get();
    }
  }
  std::vector<Floats> buf;
  float* p[4];
};

void bench_row(benchmark::State& state, Build b, Layout l, Kind kind) {
  if (!host::cpu_supports(b)) {
    state.SkipWithError("this processor cannot run the build");
    return;
  }
  const RowCall c = run_of(kind);
  Floats plain(16 * kCount);
  Output planar;
  float* planes[4] = {planar.p[0], planar.p[1], planar.p[2], planar.p[3]};
  if (l == Layout::Pixel) planes[0] = plain.p.get();
  for (auto _ : state) {
    benchmark::DoNotOptimize(call_row(b, l, image().record(), c, planes));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// The same pixels, one four-pixel read call per group (the shim included).
void bench_read4_groups(benchmark::State& state, Build b, Layout l) {
  if (!host::cpu_supports(b)) {
    state.SkipWithError("this processor cannot run the build");
    return;
  }
  const u8::EntryPoint e = l == Layout::Planar ? host::transposed_slot(b, u8::transposed::read4_2d_ff + 1)
                                               : host::plain_slot(b, u8::plain::read4_2d_ff + 1);
  const ImageRecord* rec = image().record();
  alignas(32) float out[16];
  for (auto _ : state) {
    for (uint64_t g = 0; g < kCount / 4; ++g) {
      const float x0 = 4.0f * g + 0.5f;
      const float x[4] = {x0, x0 + 1, x0 + 2, x0 + 3}, y[4] = {1.5f, 1.5f, 1.5f, 1.5f};
      host::call_read4(b, e, rec, x, y, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void bench_model(benchmark::State& state, Layout l, Kind kind) {
  const RowCall c = run_of(kind);
  const auto texel = texels_of(image());
  for (auto _ : state) {
    const model::RowRun run = model::row_clamp(c, image().record()->sizeF, model::FloorForm::Rounding,
                                               counting_form(l, c.sampler));
    benchmark::DoNotOptimize(expected_bits(run, l, texel));
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Names: rows_clamp/<unit_step|general|read4_per_group>/<transposed|plain>/<build or model>.
const bool kRegistered = [] {
  for (Layout l : kLayouts) {
    const std::string layout = std::string(layout_name(l)) + "/";
    for (Kind kind : {Kind::UnitStep, Kind::General}) {
      const std::string stem = std::string("rows_clamp/") + (kind == Kind::UnitStep ? "unit_step/" : "general/") + layout;
      for (Build b : host::kBuilds)
        benchmark::RegisterBenchmark((stem + host::build_name(b)).c_str(),
                                     [b, l, kind](benchmark::State& st) { bench_row(st, b, l, kind); });
      benchmark::RegisterBenchmark((stem + "model").c_str(), [l, kind](benchmark::State& st) { bench_model(st, l, kind); });
    }
    for (Build b : host::kBuilds)
      benchmark::RegisterBenchmark(("rows_clamp/read4_per_group/" + layout + host::build_name(b)).c_str(),
                                   [b, l](benchmark::State& st) { bench_read4_groups(st, b, l); });
  }
  return true;
}();

}  // namespace
