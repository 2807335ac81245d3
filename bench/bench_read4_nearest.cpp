// Four-pixel 2D nearest reads: pixels per second per build and layout, for
// calls that take the contiguous span (four consecutive texel centres on one
// row) and calls that take the gather (four scattered pixels), through the
// table slots and the test host's shim, with the scalar model (rule, fetch
// plan, conversion) as the baseline in the same run.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "tests/model/model_quad_nearest.h"

namespace {

using host::Build;

constexpr int kQuads = 256;  // per iteration, texels in cache
constexpr int kSize = 64;

struct Sampler {
  int index;
  const char* words;
};
// One per kind of index rule: upper bound only, border test, wrap.
const Sampler kBenchSamplers[] = {
    {0, "unnormalized_nearest_clamp_none"}, {1, "unnormalized_nearest_clamp"}, {11, "normalized_nearest_clamp_repeat"}};

enum class Kind { Span, Gather };

struct Quad {
  alignas(16) float x[4];
  alignas(16) float y[4];
};

// Coordinates inside the image, so that clamp takes no border gather and
// both kinds measure the path they are named for.
std::vector<Quad> quads(int sampler, Kind kind) {
  std::mt19937 rng(sampler * 2 + static_cast<int>(kind));
  const bool norm = (sampler >> 3) & 1;
  std::uniform_real_distribution<float> pos(0.0f, kSize - 4.0f);
  std::uniform_real_distribution<float> frac(0.05f, 0.95f);
  auto coord = [&](float texels) { return norm ? texels / kSize : texels; };
  std::vector<Quad> q(kQuads);
  for (Quad& p : q) {
    const float x0 = std::floor(pos(rng)) + frac(rng), y0 = pos(rng);
    for (int k = 0; k < 4; ++k) {
      p.x[k] = coord(kind == Kind::Span ? x0 + k : pos(rng));
      p.y[k] = coord(kind == Kind::Span ? y0 : pos(rng));
    }
  }
  return q;
}

const host::Image& image() {
  static host::Image img(kSize, kSize);
  return img;
}

void bench_entry(benchmark::State& state, Build b, model::Layout l, const Sampler& s, Kind kind) {
  if (!bench::runnable(state, b)) return;
  const u8::EntryPoint e = l == model::Layout::Planar ? host::transposed_slot(b, u8::transposed::read4_2d_ff + s.index)
                                                      : host::plain_slot(b, u8::plain::read4_2d_ff + s.index);
  const u8::ImageRecord* rec = image().record();
  const std::vector<Quad> q = quads(s.index, kind);
  alignas(32) float out[16];
  for (auto _ : state) {
    for (const Quad& p : q) {
      host::call_read4(b, e, rec, p.x, p.y, out);
      benchmark::DoNotOptimize(out);
    }
  }
  bench::count_pixels(state, kQuads * 4);
}

void bench_model(benchmark::State& state, model::Layout l, const Sampler& s, Kind kind) {
  const host::Image& img = image();
  const float* size = img.record()->sizeF;
  const std::vector<Quad> q = quads(s.index, kind);
  float out[16];
  for (auto _ : state) {
    for (const Quad& p : q) {
      const model::QuadRead m = model::nearest_quad(s.index, p.x, p.y, size);
      for (int k = 0; k < 4; ++k) {
        const uint8_t* t = m.pixel[k].border ? nullptr : img.texel(m.pixel[k].x, m.pixel[k].y);
        for (int j = 0; j < 4; ++j)
          out[l == model::Layout::Planar ? 4 * j + k : 4 * k + j] = model::byte_to_float(t ? t[j] : 0);
      }
      benchmark::DoNotOptimize(out);
    }
  }
  bench::count_pixels(state, kQuads * 4);
}

// Names: read4_nearest/<sampler>/<span|gather>/<transposed|plain>/<build or model>;
// every build's line shows its speed-up over the model.
const bool kRegistered = [] {
  for (const Sampler& s : kBenchSamplers)
    for (Kind kind : {Kind::Span, Kind::Gather})
      for (model::Layout l : {model::Layout::Planar, model::Layout::Pixel}) {
        const std::string stem = std::string("read4_nearest/") + s.words + (kind == Kind::Span ? "/span/" : "/gather/") +
                                 (l == model::Layout::Planar ? "transposed/" : "plain/");
        const std::string model =
            bench::add(stem + "model", [l, &s, kind](benchmark::State& st) { bench_model(st, l, s, kind); });
        for (Build b : host::kBuilds)
          bench::versus_model(bench::add(stem + host::build_name(b),
                                         [b, l, &s, kind](benchmark::State& st) { bench_entry(st, b, l, s, kind); }),
                              model);
      }
  return true;
}();

}  // namespace
