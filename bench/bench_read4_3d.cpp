// Four-pixel 3D reads: pixels per second per build and layout, through the
// table slots and the test host's shim, with the scalar model (rule, texel
// offset, decode; for trilinear samplers also the blends) as the baseline in
// the same run. Nearest and trilinear samplers, one per kind of index rule;
// coordinates scattered inside a 32^3 volume (in cache; for trilinear
// samplers inside the range of clamp_none), and for clamp a second set in
// which one pixel of each call is a border pixel, so that the per-pixel
// loads run.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "tests/model/model_quad3d_linear.h"
#include "tests/model/model_quad3d_nearest.h"
#include "tests/read4_3d_common.h"

namespace {

using host::Build;
using model::Layout;

constexpr int kQuads = 256;  // per iteration
constexpr int kSize = 32;

struct Sampler {
  int index;
  const char* words;
};
const Sampler kBenchSamplers[] = {{0, "unnormalized_nearest_clamp_none"},
                                  {1, "unnormalized_nearest_clamp"},
                                  {11, "normalized_nearest_clamp_repeat"},
                                  {12, "normalized_nearest_clamp_mirrored_repeat"},
                                  {16, "unnormalized_linear_clamp_none"},
                                  {17, "unnormalized_linear_clamp"},
                                  {27, "normalized_linear_clamp_repeat"},
                                  {28, "normalized_linear_clamp_mirrored_repeat"}};

bool is_linear(int sampler) { return (sampler >> 4) & 1; }
bool has_border_set(int sampler) { return (sampler & 7) == 1; }

struct Coords {
  alignas(16) float x[4];
  alignas(16) float y[4];
  alignas(16) float z[4];
};

std::vector<Coords> coords(int sampler, bool one_border) {
  std::mt19937 rng(sampler * 2 + one_border);
  const bool norm = (sampler >> 3) & 1;
  const float margin = is_linear(sampler) ? 0.5f : 0.0f;
  std::uniform_real_distribution<float> pos(margin, kSize - margin);
  auto c = [&](float texels) { return norm ? texels / kSize : texels; };
  std::vector<Coords> q(kQuads);
  for (Coords& p : q) {
    for (int k = 0; k < 4; ++k) {
      p.x[k] = c(pos(rng));
      p.y[k] = c(pos(rng));
      p.z[k] = c(pos(rng));
    }
    if (one_border) p.z[rng() % 4] = c(-1.0f);
  }
  return q;
}

const host::Image& volume() {
  static host::Image img(kSize, kSize, kSize);
  return img;
}

void bench_entry(benchmark::State& state, Build b, Layout l, const Sampler& s, bool one_border) {
  if (!bench::runnable(state, b)) return;
  const u8::EntryPoint e = read4_3d::entry(b, l, s.index);
  const u8::ImageRecord* rec = volume().record();
  const std::vector<Coords> q = coords(s.index, one_border);
  alignas(32) float out[16];
  for (auto _ : state) {
    for (const Coords& p : q) {
      host::call_read4_3d(b, e, rec, p.x, p.y, p.z, out);
      benchmark::DoNotOptimize(out);
    }
  }
  bench::count_pixels(state, kQuads * 4);
}

void bench_model(benchmark::State& state, Layout l, const Sampler& s, bool one_border) {
  const u8::ImageRecord* rec = volume().record();
  const std::vector<Coords> q = coords(s.index, one_border);
  const auto word = [rec](uint64_t offset) {
    uint32_t w;
    std::memcpy(&w, rec->data + offset, 4);
    return w;
  };
  const auto texel = [&word, rec](int x, int y, int z) {
    return word(4u * x + static_cast<uint64_t>(y) * rec->rowPitch + static_cast<uint64_t>(z) * rec->slicePitch);
  };
  float out[16];
  for (auto _ : state) {
    for (const Coords& p : q) {
      if (is_linear(s.index)) {
        const model::Trilinear4 m = model::trilinear_quad(*rec, s.index, p.x, p.y, p.z, model::QuadFloor::Exact);
        model::trilinear_result(m, l, texel, out);
      } else {
        const model::Quad3dRead m =
            model::nearest_quad3d(s.index, p.x, p.y, p.z, rec->sizeF, rec->rowPitch, rec->slicePitch);
        model::quad3d_result(m, l, word, out);
      }
      benchmark::DoNotOptimize(out);
    }
  }
  bench::count_pixels(state, kQuads * 4);
}

// Names: read4_3d/<sampler>/<inside|one_border>/<transposed|plain>/<build or model>;
// every build's line shows its speed-up over the model.
const bool kRegistered = [] {
  for (const Sampler& s : kBenchSamplers)
    for (bool one_border : {false, true}) {
      if (one_border && !has_border_set(s.index)) continue;
      for (Layout l : {Layout::Planar, Layout::Pixel}) {
        const std::string stem = std::string("read4_3d/") + s.words + (one_border ? "/one_border/" : "/inside/") +
                                 (l == Layout::Planar ? "transposed/" : "plain/");
        const std::string model = bench::add(
            stem + "model", [l, &s, one_border](benchmark::State& st) { bench_model(st, l, s, one_border); });
        for (Build b : host::kBuilds)
          bench::versus_model(bench::add(stem + host::build_name(b), [b, l, &s, one_border](benchmark::State& st) {
                                bench_entry(st, b, l, s, one_border);
                              }),
                              model);
      }
    }
  return true;
}();

}  // namespace
