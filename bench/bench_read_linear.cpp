// Single-pixel bilinear (2D) and trilinear (3D) reads: pixels per second per
// entry and build, called through their table slots, with the scalar model
// of the same read as the baseline. Coordinates are seeded random positions
// over the whole image (a mix of interior, edge and centre cases as a
// kernel's sampling grid would produce them).
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "tests/linear_cases.h"

namespace {

using namespace linear_cases;

constexpr int kCoords = 1024;

struct Workload {
  host::Image image;
  std::vector<std::array<float, 4>> coords;
};

const Workload& workload(Family f, bool normalized) {
  static Workload* cache[2][2] = {};
  const int fi = f == Family::k3D ? 1 : 0;
  Workload*& w = cache[fi][normalized];
  if (!w) {
    const int d = f == Family::k3D ? 32 : 1;
    w = new Workload{host::Image(64, 64, d), {}};
    std::mt19937 rng(42);
    auto coord = [&](float size) {
      const float v = std::uniform_real_distribution<float>(0.5f, size - 0.5f)(rng);
      return normalized ? v / size : v;
    };
    for (int k = 0; k < kCoords; ++k) w->coords.push_back({coord(64), coord(64), coord(float(d)), 0.0f});
  }
  return *w;
}

void bench_entry(benchmark::State& state, Build b, Family f, int s) {
  if (!bench::runnable(state, b)) return;
  const Workload& w = workload(f, model::sampler_normalized(s));
  const host::EntryPoint e = host::transposed_slot(b, family(f).block + s);
  alignas(16) float out[4];
  for (auto _ : state) {
    for (const auto& c : w.coords) {
      host::call_read1(e, w.image.record(), c.data(), out);
      benchmark::DoNotOptimize(out);
    }
  }
  bench::count_pixels(state, kCoords);
}

void bench_model(benchmark::State& state, Family f, int s) {
  const Workload& w = workload(f, model::sampler_normalized(s));
  for (auto _ : state) {
    for (const auto& c : w.coords) {
      const ModelRead m = model_read(f, s, w.image.record(), c.data());
      benchmark::DoNotOptimize(m);
    }
  }
  bench::count_pixels(state, kCoords);
}

// Names: read_linear/<family>/sampler_<s>/<build or model>; every build's line shows its
// speed-up over the model.
const bool kRegistered = [] {
  for (Family f : {Family::k2D, Family::k3D}) {
    const std::string fam = family(f).name;
    for (int s : linear_samplers()) {
      const std::string stem = "read_linear/" + fam + "/sampler_" + std::to_string(s) + "/";
      const std::string model = bench::add(stem + "model", [f, s](benchmark::State& st) { bench_model(st, f, s); });
      for (Build b : host::kBuilds)
        bench::versus_model(
            bench::add(stem + host::build_name(b), [b, f, s](benchmark::State& st) { bench_entry(st, b, f, s); }),
            model);
    }
  }
  return true;
}();

}  // namespace
