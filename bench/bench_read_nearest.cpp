// Single-pixel nearest reads: pixels per second per build and address mode,
// called through the transposed tables' slots, with the scalar model (rule,
// address, conversion) as the baseline in the same run.
//
// The single read's convention (record in rdi, coordinate in xmm0, result
// in xmm0) is the plain System V one, so entries are called directly.
#include <emmintrin.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "tables/sampler.h"
#include "tests/model/model_nearest.h"
#include "tests/nearest_families.h"

namespace {

using host::Build;
using model::Geometry;
using Read1 = __m128 (*)(const u8::ImageRecord*, __m128);

using nearest_cases::Family;
using nearest_cases::Sampler;
using nearest_cases::kSamplers;

// A float and an int family of each geometry.
const Family kBenchFamilies[] = {nearest_cases::kFamilies[0], nearest_cases::kFamilies[1], nearest_cases::kFamilies[2],
                                 nearest_cases::kFamilies[3]};

constexpr int kPixels = 1024;  // per iteration, texels mostly in cache

// Coordinates spread over a 64 x 64 x 8 image and a little beyond its edges,
// the same for every build and the model.
struct alignas(16) Coord {
  float v[4];
};

std::vector<Coord> coordinates(int sampler) {
  std::mt19937 rng(sampler);
  const bool norm = (sampler >> 3) & 1;
  std::uniform_real_distribution<float> xy(norm ? -0.1f : -6.0f, norm ? 1.1f : 70.0f);
  std::uniform_real_distribution<float> z(-0.5f, 8.5f);
  std::vector<Coord> c(kPixels);
  // clamp_none is defined only above -1 after scaling: keep it there.
  const float lowest = (sampler & 7) == u8::kClampNone ? 0.0f : -1e30f;
  for (Coord& p : c) {
    const float x = xy(rng), y = xy(rng);
    p = {{std::max(x, lowest), std::max(y, lowest), norm ? z(rng) / 8.0f : z(rng), 0.0f}};
  }
  return c;
}

const host::Image& image() {
  static host::Image img(64, 64, 8);
  return img;
}

void bench_entry(benchmark::State& state, Build b, const Family& f, const Sampler& s) {
  if (!bench::runnable(state, b)) return;
  const Read1 read = reinterpret_cast<Read1>(host::transposed_slot(b, f.base + s.index));
  const u8::ImageRecord* rec = image().record();
  const std::vector<Coord> c = coordinates(s.index);
  for (auto _ : state) {
    __m128 acc = _mm_setzero_ps();
    for (const Coord& p : c) acc = _mm_xor_ps(acc, read(rec, _mm_load_ps(p.v)));
    benchmark::DoNotOptimize(acc);
  }
  bench::count_pixels(state, kPixels);
}

void bench_model(benchmark::State& state, const Family& f, const Sampler& s) {
  const host::Image& img = image();
  const float* size = img.record()->sizeF;
  const std::vector<Coord> c = coordinates(s.index);
  for (auto _ : state) {
    uint32_t acc = 0;
    for (const Coord& p : c) {
      const model::Read r = model::nearest_read(f.geometry, s.index, p.v, size);
      if (r.border) continue;
      const uint8_t* t = img.texel(r.x, r.y, r.z);
      for (int k = 0; k < 4; ++k) acc ^= f.float_result ? model::bits(model::byte_to_float(t[k])) : t[k];
    }
    benchmark::DoNotOptimize(acc);
  }
  bench::count_pixels(state, kPixels);
}

// Names: read_nearest/<family>_<sampler>/<build or model>; every build's line
// shows its speed-up over the model.
const bool kRegistered = [] {
  for (const Family& f : kBenchFamilies)
    for (const Sampler& s : kSamplers) {
      const std::string stem = std::string("read_nearest/") + f.name + "_" + s.words + "/";
      const std::string model =
          bench::add(stem + "model", [&f, &s](benchmark::State& st) { bench_model(st, f, s); });
      for (Build b : host::kBuilds)
        bench::versus_model(
            bench::add(stem + host::build_name(b), [b, &f, &s](benchmark::State& st) { bench_entry(st, b, f, s); }),
            model);
    }
  return true;
}();

}  // namespace
