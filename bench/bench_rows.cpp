// Eight-pixel reads against two four-pixel reads, and row reads, in pixels
// per second per build, layout, sampler and image size, through the table
// slots and the test host, with the scalar model (coordinates, rule, texel
// decode) as the baseline in the same run. Builds this processor cannot
// run are reported as skipped.
//
// Every coordinate stays inside the limits of its sampler: on each axis
// within [0.5, S - 0.5] texels, where clamp_none loads only texels of the
// image (the model of a clamp_none read follows the rule, without guards).
// The summary compares the AVX10 eight-pixel read with the SSE41 four-pixel
// read, and the AVX10 row read with the SSE41 one, per pixel.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "tests/model/model_linear.h"
#include "tests/model/model_quad_nearest.h"
#include "tests/model/model_rows.h"

namespace {

using host::Build;

constexpr int kEights = 128;  // eight-pixel calls per iteration

struct Sampler {
  int index;
  const char* words;
  std::vector<int> sizes;  // square images of these sizes
};
// The commonest sampler of kernels (normalized linear clamp_edge) on a small
// image and on one whose texels leave the caches, the others on the small one.
const Sampler kBenchSamplers[] = {{0, "unnormalized_nearest_clamp_none", {64}},
                                  {2, "unnormalized_nearest_clamp_edge", {64}},
                                  {11, "normalized_nearest_clamp_repeat", {64}},
                                  {16, "unnormalized_linear_clamp_none", {64}},
                                  {26, "normalized_linear_clamp_edge", {64, 1024}}};

bool normalized(int s) { return (s >> 3) & 1; }

const host::Image& image(int size) {
  static std::map<int, std::unique_ptr<host::Image>> images;
  std::unique_ptr<host::Image>& img = images[size];
  if (!img) img = std::make_unique<host::Image>(size, size);
  return *img;
}

std::string size_word(int size) { return std::to_string(size) + "x" + std::to_string(size); }

u8::EntryPoint slot(bool transposed, Build b, int transposed_base, int plain_base, int s) {
  return transposed ? host::transposed_slot(b, transposed_base + s) : host::plain_slot(b, plain_base + s);
}

// One pixel by the model: the nearest rule or the bilinear read, decoded.
void model_pixel(const host::Image& img, int s, float x, float y, float out[4]) {
  const u8::ImageRecord& r = *img.record();
  const float c[4] = {x, y, 0.0f, 0.0f};
  if (s < 16) {
    const model::Read px = model::nearest_read(model::Geometry::k2D, s, c, r.sizeF);
    const uint8_t* t = px.border ? nullptr : img.texel(px.x, px.y);
    for (int j = 0; j < 4; ++j) out[j] = model::byte_to_float(t ? t[j] : 0);
  } else {
    const model::Rgba v = model::read_2d_linear(r, s, c, [&img](int32_t tx, int32_t ty, int32_t) {
      std::array<uint8_t, 4> t;
      std::memcpy(t.data(), img.texel(tx, ty), 4);
      return t;
    });
    for (int j = 0; j < 4; ++j) out[j] = v.v[j];
  }
}

// ---- eight-pixel reads ------------------------------------------------------------
// Span: eight consecutive columns off the texel centres on one row (each
// half takes the four-pixel read's contiguous span); gather: scattered pixels.
enum class Kind { Span, Gather };

struct Eight {
  alignas(16) float x[8];
  alignas(16) float y[8];
};

std::vector<Eight> eights(int s, int size, Kind kind) {
  std::mt19937 rng(s * 2 + static_cast<int>(kind));
  const float S = static_cast<float>(size);
  std::uniform_real_distribution<float> first(0.0f, S - 9.0f), row(0.0f, S - 2.0f), frac(0.1f, 0.9f);
  std::uniform_real_distribution<float> anywhere(0.5f, S - 0.5f);
  auto coord = [&](float texels) { return normalized(s) ? texels / S : texels; };
  std::vector<Eight> v(kEights);
  for (Eight& e : v) {
    const float x0 = std::floor(first(rng)) + 0.5f + frac(rng), y0 = std::floor(row(rng)) + 0.5f + frac(rng);
    for (int k = 0; k < 8; ++k) {
      e.x[k] = coord(kind == Kind::Span ? x0 + k : anywhere(rng));
      e.y[k] = coord(kind == Kind::Span ? y0 : anywhere(rng));
    }
  }
  return v;
}

void bench_read8(benchmark::State& state, Build b, bool t, int s, int size, Kind kind, bool as_two_read4) {
  const u8::EntryPoint e8 = slot(t, b, u8::transposed::read8_2d_ff, u8::plain::read8_2d_ff, s);
  const u8::EntryPoint e4 = slot(t, b, u8::transposed::read4_2d_ff, u8::plain::read4_2d_ff, s);
  if (!bench::runnable(state, b)) return;
  const u8::ImageRecord* rec = image(size).record();
  const std::vector<Eight> v = eights(s, size, kind);
  alignas(32) float block[32];
  for (auto _ : state) {
    for (const Eight& p : v) {
      if (as_two_read4) {
        host::call_read4(b, e4, rec, p.x, p.y, block);
        host::call_read4(b, e4, rec, p.x + 4, p.y + 4, block + 16);
      } else {
        host::call_read8(b, e8, block, rec, p.x, p.y);
      }
      benchmark::DoNotOptimize(block);
    }
  }
  bench::count_pixels(state, kEights * 8);
}

void bench_read8_model(benchmark::State& state, int s, int size, Kind kind) {
  const host::Image& img = image(size);
  const std::vector<Eight> v = eights(s, size, kind);
  float block[32];
  for (auto _ : state) {
    for (const Eight& p : v) {
      for (int k = 0; k < 8; ++k) model_pixel(img, s, p.x[k], p.y[k], block + 4 * k);
      benchmark::DoNotOptimize(block);
    }
  }
  bench::count_pixels(state, kEights * 8);
}

// ---- row reads --------------------------------------------------------------------
// A run of S - 4 pixels that stays within [0.5, S - 0.5] on both axes: unit
// steps along one row, or a diagonal of steps other than integers.
enum class Line { UnitStep, Diagonal };

struct RowArgs {
  uint64_t count;
  float start[2], step[2];
};
RowArgs row_args(int s, int size, Line line) {
  const float S = static_cast<float>(size), scale = normalized(s) ? 1.0f / S : 1.0f;
  const uint64_t count = size - 4;
  if (line == Line::UnitStep) return {count, {0.8f * scale, (0.3f * S + 0.6f) * scale}, {scale, 0.0f}};
  return {count, {0.6f * scale, 0.7f * scale}, {0.93f * scale, 0.23f * scale}};
}

void bench_row(benchmark::State& state, Build b, bool t, int s, int size, Line line) {
  const u8::EntryPoint e = slot(t, b, u8::transposed::read_array_2d_ff, u8::plain::read_array_2d_ff, s);
  if (!bench::runnable(state, b)) return;
  const RowArgs a = row_args(s, size, line);
  bench::time_row_read(state, t, e, image(size).record(), 0, a.count, bench::xy(a.start[0], a.start[1]),
                       bench::xy(a.step[0], a.step[1]));
}

void bench_row_model(benchmark::State& state, int s, int size, Line line) {
  const host::Image& img = image(size);
  const RowArgs a = row_args(s, size, line);
  static float out[1024 * 4];
  for (auto _ : state) {
    const auto groups =
        model::row_coordinates(0, model::row_groups(a.count), a.start, a.step, model::StartOperand::Second);
    for (size_t g = 0; g < groups.size(); ++g)
      for (int j = 0; j < 4; ++j) model_pixel(img, s, groups[g].x[j], groups[g].y[j], out + 16 * g + 4 * j);
    benchmark::DoNotOptimize(out);
  }
  bench::count_pixels(state, a.count);
}

// Names: read8/<sampler>/<span|gather>/<S>x<S>/<layout>/<build>[/two_read4] or .../model;
// read_array/<sampler>/<unit_step|diagonal>/<S>x<S>/<layout>/<build> or .../model.
// Each eight-pixel line shows its speed-up over two four-pixel reads of
// its build (two_read4); every build's line its speed-up over the model.
// The summary (normalized linear clamp_edge) compares the AVX10 build with
// the SSE41 one: eight-pixel read against two four-pixel reads, row read
// against row read.
const bool kRegistered = [] {
  for (const Sampler& smp : kBenchSamplers)
    for (int size : smp.sizes) {
      const int s = smp.index;
      for (Kind kind : {Kind::Span, Kind::Gather}) {
        const std::string stem =
            std::string("read8/") + smp.words + (kind == Kind::Span ? "/span/" : "/gather/") + size_word(size) + "/";
        const std::string model =
            bench::add(stem + "model", [s, size, kind](benchmark::State& st) { bench_read8_model(st, s, size, kind); });
        for (bool t : {true, false}) {
          const std::string at = stem + bench::layout_word(t) + "/";
          for (Build b : host::kBuilds) {
            const std::string two = bench::add(at + host::build_name(b) + "/two_read4", [=](benchmark::State& st) {
              bench_read8(st, b, t, s, size, kind, true);
            });
            const std::string eight = bench::add(
                at + host::build_name(b), [=](benchmark::State& st) { bench_read8(st, b, t, s, size, kind, false); });
            bench::versus_model(two, model);
            bench::versus_model(eight, model);
            bench::relate(eight, two, "speedup_vs_two_read4");
          }
          if (s == 26)
            bench::summarize(std::string("eight-pixel read AVX10 / four-pixel read SSE41, bilinear, ") +
                                 (kind == Kind::Span ? "span, " : "gather, ") + size_word(size) + ", " +
                                 bench::layout_word(t),
                             at + "AVX10", at + "SSE41/two_read4");
        }
      }
      for (Line line : {Line::UnitStep, Line::Diagonal}) {
        const std::string stem = std::string("read_array/") + smp.words +
                                 (line == Line::UnitStep ? "/unit_step/" : "/diagonal/") + size_word(size) + "/";
        const std::string model =
            bench::add(stem + "model", [s, size, line](benchmark::State& st) { bench_row_model(st, s, size, line); });
        for (bool t : {true, false}) {
          const std::string at = stem + bench::layout_word(t) + "/";
          for (Build b : host::kBuilds)
            bench::versus_model(
                bench::add(at + host::build_name(b), [=](benchmark::State& st) { bench_row(st, b, t, s, size, line); }),
                model);
          if (s == 26)
            bench::summarize(std::string("generic linear row read AVX10 / SSE41, bilinear, ") +
                                 (line == Line::UnitStep ? "unit step, " : "diagonal, ") + size_word(size) + ", " +
                                 bench::layout_word(t),
                             at + "AVX10", at + "SSE41");
        }
      }
    }
  return true;
}();

}  // namespace
