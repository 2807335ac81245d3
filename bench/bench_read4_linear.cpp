// Four-pixel 2D linear reads: pixels per second per build, layout and fetch
// path (contiguous span, pair span, gather, border gather), through the
// table slots and the test host's shim, with the scalar model (rule, fetch
// plan, blend) as the baseline in the same run, every build side by side.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "tests/model/model_quad_linear.h"

namespace {

using host::Build;
using model::QuadPath;

constexpr int kQuads = 256;  // per iteration, texels in cache
constexpr int kSize = 64;

struct Sampler {
  int index;
  const char* words;
};
const Sampler kBenchSamplers[] = {{17, "unnormalized_linear_clamp"}, {27, "normalized_linear_clamp_repeat"}};

struct Quad {
  alignas(16) float x[4];
  alignas(16) float y[4];
};

// Off-centre coordinates (two columns and two rows per pixel) that make
// every call take `path`: four consecutive columns, every second column
// pair, scattered pixels, or (clamp) scattered pixels with one footprint
// half a texel over the left edge.
std::vector<Quad> quads(int sampler, QuadPath path) {
  std::mt19937 rng(sampler * 4 + static_cast<int>(path));
  const bool norm = (sampler >> 3) & 1;
  std::uniform_real_distribution<float> pos(1.0f, kSize - 10.0f);
  std::uniform_real_distribution<float> frac(0.1f, 0.9f);
  auto coord = [&](float texels) { return norm ? texels / kSize : texels; };
  std::vector<Quad> q(kQuads);
  for (Quad& p : q) {
    const float x0 = std::floor(pos(rng)) + 0.5f + frac(rng), y0 = std::floor(pos(rng)) + 0.5f + frac(rng);
    for (int k = 0; k < 4; ++k) {
      switch (path) {
        case QuadPath::ContiguousSpan: p.x[k] = x0 + k, p.y[k] = y0; break;
        case QuadPath::PairSpan: p.x[k] = x0 + 2 * k, p.y[k] = y0; break;
        default: p.x[k] = pos(rng) + 0.3f, p.y[k] = pos(rng) + 0.3f; break;
      }
      p.x[k] = coord(p.x[k]);
      p.y[k] = coord(p.y[k]);
    }
    if (path == QuadPath::BorderGather) p.x[0] = coord(0.25f);
  }
  return q;
}

const host::Image& image() {
  static host::Image img(kSize, kSize);
  return img;
}

u8::EntryPoint entry(Build b, model::Layout l, int s) {
  return l == model::Layout::Planar ? host::transposed_slot(b, u8::transposed::read4_2d_ff + s)
                                    : host::plain_slot(b, u8::plain::read4_2d_ff + s);
}

void bench_entry(benchmark::State& state, Build b, model::Layout l, const Sampler& s, QuadPath path) {
  if (!bench::runnable(state, b)) return;
  const u8::EntryPoint e = entry(b, l, s.index);
  const u8::ImageRecord* rec = image().record();
  const std::vector<Quad> q = quads(s.index, path);
  for (const Quad& p : q)
    if (model::linear_quad(*rec, s.index, p.x, p.y, model::QuadFloor::Exact).path != path) {
      state.SkipWithError("the coordinates do not take the path");
      return;
    }
  alignas(32) float out[16];
  for (auto _ : state) {
    for (const Quad& p : q) {
      host::call_read4(b, e, rec, p.x, p.y, out);
      benchmark::DoNotOptimize(out);
    }
  }
  bench::count_pixels(state, kQuads * 4);
}

void bench_model(benchmark::State& state, model::Layout l, const Sampler& s, QuadPath path) {
  const host::Image& img = image();
  const u8::ImageRecord* rec = img.record();
  const std::vector<Quad> q = quads(s.index, path);
  const auto texel = [&img](int x, int y) {
    uint32_t w;
    std::memcpy(&w, img.texel(x, y), 4);
    return w;
  };
  float out[16];
  for (auto _ : state) {
    for (const Quad& p : q) {
      const model::QuadLinearRead m = model::linear_quad(*rec, s.index, p.x, p.y, model::QuadFloor::Exact);
      model::linear_quad_result(m, l, texel, out);
      benchmark::DoNotOptimize(out);
    }
  }
  bench::count_pixels(state, kQuads * 4);
}

std::string path_word(QuadPath p) {
  switch (p) {
    case QuadPath::ContiguousSpan: return "contiguous_span";
    case QuadPath::PairSpan: return "pair_span";
    case QuadPath::Gather: return "gather";
    case QuadPath::BorderGather: return "border_gather";
  }
  return "?";
}

// Names: read4_linear/<sampler>/<path>/<transposed|plain>/<build or model>;
// every build's line shows its speed-up over the model.
const bool kRegistered = [] {
  for (const Sampler& s : kBenchSamplers)
    for (QuadPath path : {QuadPath::ContiguousSpan, QuadPath::PairSpan, QuadPath::Gather, QuadPath::BorderGather}) {
      if (path == QuadPath::BorderGather && (s.index & 7) != 1) continue;
      for (model::Layout l : {model::Layout::Planar, model::Layout::Pixel}) {
        const std::string stem = std::string("read4_linear/") + s.words + "/" + path_word(path) + "/" +
                                 (l == model::Layout::Planar ? "transposed/" : "plain/");
        const std::string model =
            bench::add(stem + "model", [l, &s, path](benchmark::State& st) { bench_model(st, l, s, path); });
        for (Build b : host::kBuilds)
          bench::versus_model(bench::add(stem + host::build_name(b),
                                         [b, l, &s, path](benchmark::State& st) { bench_entry(st, b, l, s, path); }),
                              model);
      }
    }
  return true;
}();

}  // namespace
