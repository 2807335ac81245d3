// Nearest clamp row reads: pixels per second per build and layout for a
// unit-step row inside the image (interior groups, one 16-byte load each),
// the same texels through the general path (a step of (1, 1e-30): every
// group sampled inline, each a contiguous span), and the same groups as one
// four-pixel read call per group through the table slot, with the scalar
// row model as the baseline in the same run.
#include <string>
#include <vector>

#include "bench/bench.h"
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

void bench_row(benchmark::State& state, Build b, Layout l, Kind kind) {
  if (!bench::runnable(state, b)) return;
  const RowCall c = run_of(kind);
  const bool t = l == Layout::Planar;
  const u8::EntryPoint e = t ? host::transposed_slot(b, u8::transposed::read_array_2d_ff + c.sampler)
                             : host::plain_slot(b, u8::plain::read_array_2d_ff + c.sampler);
  bench::time_row_read(state, t, e, image().record(), c.n, c.count, bench::xy(c.x0, c.y0), bench::xy(c.dx, c.dy));
}

// The same pixels, one four-pixel read call per group (the shim included).
void bench_read4_groups(benchmark::State& state, Build b, Layout l) {
  if (!bench::runnable(state, b)) return;
  const u8::EntryPoint e = l == Layout::Planar ? host::transposed_slot(b, u8::transposed::read4_2d_ff + 1)
                                               : host::plain_slot(b, u8::plain::read4_2d_ff + 1);
  std::vector<bench::GroupCoords> groups(kCount / 4);
  for (uint64_t g = 0; g < groups.size(); ++g)
    for (int j = 0; j < 4; ++j) {
      groups[g].x[j] = 4.0f * g + 0.5f + j;
      groups[g].y[j] = 1.5f;
    }
  bench::time_read4_groups(state, b, e, image().record(), groups, kCount);
}

void bench_model(benchmark::State& state, Layout l, Kind kind) {
  const RowCall c = run_of(kind);
  const host::Image& img = image();
  const auto texel = texels_of(img);
  for (auto _ : state) {
    const model::RowRun run = model::row_clamp(c, img.record()->sizeF, model::FloorForm::Rounding,
                                               counting_form(l, c.sampler));
    benchmark::DoNotOptimize(expected_bits(run, l, texel));
  }
  bench::count_pixels(state, kCount);
}

// Names: rows_clamp/<unit_step|general|read4_per_group>/<transposed|plain>/<build or model>.
// Every build's line shows its speed-up over the model; the rows' lines also
// over the four-pixel read per group of the same build and layout.
const bool kRegistered = [] {
  for (Layout l : kLayouts) {
    const std::string layout = std::string(layout_name(l)) + "/";
    std::string model[2];
    for (Kind kind : {Kind::UnitStep, Kind::General})
      model[int(kind)] = bench::add(std::string("rows_clamp/") + (kind == Kind::UnitStep ? "unit_step/" : "general/") +
                                        layout + "model",
                                    [l, kind](benchmark::State& st) { bench_model(st, l, kind); });
    for (Build b : host::kBuilds) {
      const std::string read4 = bench::add("rows_clamp/read4_per_group/" + layout + host::build_name(b),
                                           [b, l](benchmark::State& st) { bench_read4_groups(st, b, l); });
      bench::versus_model(read4, model[int(Kind::UnitStep)]);
    }
    for (Kind kind : {Kind::UnitStep, Kind::General}) {
      const std::string stem = std::string("rows_clamp/") + (kind == Kind::UnitStep ? "unit_step/" : "general/") + layout;
      for (Build b : host::kBuilds) {
        const std::string name =
            bench::add(stem + host::build_name(b), [b, l, kind](benchmark::State& st) { bench_row(st, b, l, kind); });
        bench::versus_model(name, model[int(kind)]);
        bench::relate(name, "rows_clamp/read4_per_group/" + layout + host::build_name(b), "speedup_vs_read4");
      }
    }
  }
  return true;
}();

}  // namespace
