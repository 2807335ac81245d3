// Integer-coordinate reads: pixels per second per build, geometry and
// address mode, through the table slots, with the scalar model as baseline.
#include <emmintrin.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "tests/model/model_int.h"

namespace {

using host::Build;
using model::IntGeom;
using model::IntMode;

// One coordinate layout to measure. The three address modes sit in consecutive slots from `base`,
// so `base + mode` selects the entry, while `geom` tells the model which index rule to follow.
struct Geometry {
  const char* name;
  int base;  // the fi block of this geometry
  IntGeom geom;
};
constexpr Geometry kGeometries[] = {
    {"2d", u8::transposed::read_2d_fi, IntGeom::k2D},
    {"3d", u8::transposed::read_3d_fi, IntGeom::k3D},
    {"2d_arr", u8::transposed::read_2d_arr_fi, IntGeom::k2DArray},
};
// Indexed by `mode`, which is also the slot offset and the value cast to IntMode, so the order
// here must match both.
constexpr const char* kModeNames[] = {"clamp_none", "clamp", "clamp_edge"};

constexpr int kPixels = 1024;

// The fixed seed gives every build and the model the same reads, which keeps their ratios
// comparable. On x, 8 of the 72 possible values (-4..-1 and 64..67) fall outside the 64 columns.
struct Workload {
  host::Image image{64, 32, 4};
  std::vector<std::array<int32_t, 4>> coords;
  Workload() {
    std::mt19937 rng(7);
    // Mostly inside the image, some outside so clamp and clamp_edge branch.
    std::uniform_int_distribution<int32_t> x(-4, 67), y(-4, 35), z(-1, 4);
    // The unused fourth lane is filled because the read loads all 16 bytes.
    for (int i = 0; i < kPixels; ++i) coords.push_back({x(rng), y(rng), z(rng), 0});
  }
};
Workload& workload() {
  static Workload w;
  return w;
}

using ReadFi = __m128 (*)(const u8::ImageRecord*, __m128i);

// clamp_none: the caller keeps coordinates inside the image.
std::vector<std::array<int32_t, 4>> coords_for(int mode) {
  const Workload& w = workload();
  // A copy, so that clamping for mode 0 leaves the shared coordinates as drawn for the other
  // modes.
  std::vector<std::array<int32_t, 4>> coords = w.coords;
  if (mode == 0)
    for (auto& c : coords)
      for (int a = 0; a < 3; ++a) c[a] = model::clamp_index(c[a], w.image.record()->maxIndex[a]);
  return coords;
}

void BM_read_fi(benchmark::State& state, Build b, Geometry g, int mode) {
  if (!bench::runnable(state, b)) return;
  Workload& w = workload();
  auto read = reinterpret_cast<ReadFi>(host::transposed_slot(b, g.base + mode));
  const u8::ImageRecord* rec = w.image.record();
  const std::vector<std::array<int32_t, 4>> coords = coords_for(mode);
  for (auto _ : state) {
    // Summing uses every read's result, so one DoNotOptimize per pass is enough.
    __m128 acc = _mm_setzero_ps();
    for (const auto& c : coords)
      acc = _mm_add_ps(acc, read(rec, _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data()))));
    benchmark::DoNotOptimize(acc);
  }
  bench::count_pixels(state, kPixels);
}

void BM_model_fi(benchmark::State& state, Geometry g, int mode) {
  Workload& w = workload();
  const u8::ImageRecord& rec = *w.image.record();
  const float* inv255 = reinterpret_cast<const float*>(rec.readConstants + u8::rc::inv255);
  const std::vector<std::array<int32_t, 4>> coords = coords_for(mode);
  for (auto _ : state) {
    uint32_t acc = 0;
    for (const auto& c : coords) {
      const model::TexelIndex t = model::int_coord_index(g.geom, static_cast<IntMode>(mode), rec, c.data());
      uint32_t rgba = 0, out[4];
      // A border texel has no address to load from; `rgba` stays 0 for it.
      if (!t.border) std::memcpy(&rgba, rec.data + model::texel_offset(rec, t), 4);
      model::int_coord_result(model::IntResult::kFloat, t.border, rgba, inv255, out);
      // Mixes the first and last result words as raw bits, so the model's work stays live without
      // float additions.
      acc += out[0] ^ out[3];
    }
    benchmark::DoNotOptimize(acc);
  }
  bench::count_pixels(state, kPixels);
}

// Names: read_fi/<geometry>_<mode>/<build or model>; every build's line
// shows its speed-up over the model.
const bool kRegistered = [] {
  for (const Geometry& g : kGeometries)
    for (int mode = 0; mode < 3; ++mode) {
      const std::string stem = "read_fi/" + std::string(g.name) + "_" + kModeNames[mode] + "/";
      // Captures copy `g` and `mode`, since the benchmark runs long after this loop has ended. A
      // full name reads read_fi/3d_clamp_edge/model.
      const std::string model = bench::add(stem + "model", [g, mode](benchmark::State& st) { BM_model_fi(st, g, mode); });
      for (Build b : host::kBuilds)
        bench::versus_model(
            bench::add(stem + host::build_name(b), [b, g, mode](benchmark::State& st) { BM_read_fi(st, b, g, mode); }),
            model);
    }
  return true;
}();

}  // namespace
