// Eight-pixel reads against two four-pixel reads, and row reads, in pixels
// per second per build, layout and sampler, through the table slots and the
// test host, with the scalar model (coordinates, rule, texel decode) as the
// baseline in the same run. Builds this processor cannot run are reported as
// skipped.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/row_read_loop.h"
#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_linear.h"
#include "tests/model/model_quad_nearest.h"
#include "tests/model/model_rows.h"

namespace {

using host::Build;
using V4 = __attribute__((vector_size(16))) float;

// Wide enough for a unit-step run of kRun pixels to stay on one row.
constexpr int kWidth = 320, kHeight = 64;
constexpr int kEights = 128;      // eight-pixel calls per iteration
constexpr uint64_t kRun = 256;    // pixels per row-read call

struct Sampler {
  int index;
  const char* words;
};
const Sampler kBenchSamplers[] = {{0, "unnormalized_nearest_clamp_none"},
                                  {2, "unnormalized_nearest_clamp_edge"},
                                  {11, "normalized_nearest_clamp_repeat"},
                                  {16, "unnormalized_linear_clamp_none"},
                                  {26, "normalized_linear_clamp_edge"}};

bool normalized(int s) { return (s >> 3) & 1; }

const host::Image& image() {
  static host::Image img(kWidth, kHeight);
  return img;
}

u8::EntryPoint slot(bool transposed, Build b, int transposed_base, int plain_base, int s) {
  return transposed ? host::transposed_slot(b, transposed_base + s) : host::plain_slot(b, plain_base + s);
}

bool runnable(benchmark::State& state, Build b) {
  if (!host::cpu_supports(b)) {
    state.SkipWithError("this processor cannot run the build");
    return false;
  }
  return true;
}

// One pixel by the model: the nearest rule or the bilinear read, decoded.
void model_pixel(int s, float x, float y, float out[4]) {
  const u8::ImageRecord& r = *image().record();
  const float c[4] = {x, y, 0.0f, 0.0f};
  if (s < 16) {
    const model::Read px = model::nearest_read(model::Geometry::k2D, s, c, r.sizeF);
    const uint8_t* t = px.border ? nullptr : image().texel(px.x, px.y);
    for (int j = 0; j < 4; ++j) out[j] = model::byte_to_float(t ? t[j] : 0);
  } else {
    const model::Rgba v = model::read_2d_linear(r, s, c, [](int32_t tx, int32_t ty, int32_t) {
      std::array<uint8_t, 4> t;
      std::memcpy(t.data(), image().texel(tx, ty), 4);
      return t;
    });
    for (int j = 0; j < 4; ++j) out[j] = v.v[j];
  }
}

// ---- eight-pixel reads ------------------------------------------------------------
enum class Kind { Span, Scattered };

struct Eight {
  alignas(16) float x[8];
  alignas(16) float y[8];
};

std::vector<Eight> eights(int s, Kind kind) {
  std::mt19937 rng(s * 2 + static_cast<int>(kind));
  std::uniform_real_distribution<float> px(0.0f, kWidth - 8.0f), py(0.0f, kHeight - 1.0f);
  auto coord = [&](float texels, float size) { return normalized(s) ? texels / size : texels; };
  std::vector<Eight> v(kEights);
  for (Eight& e : v) {
    const float x0 = std::floor(px(rng)) + 0.5f, y0 = py(rng);
    for (int k = 0; k < 8; ++k) {
      e.x[k] = coord(kind == Kind::Span ? x0 + k : px(rng), kWidth);
      e.y[k] = coord(kind == Kind::Span ? y0 : py(rng), kHeight);
    }
  }
  return v;
}

void bench_read8(benchmark::State& state, Build b, bool t, const Sampler& s, Kind kind, bool as_two_read4) {
  const u8::EntryPoint e8 = slot(t, b, u8::transposed::read8_2d_ff, u8::plain::read8_2d_ff, s.index);
  const u8::EntryPoint e4 = slot(t, b, u8::transposed::read4_2d_ff, u8::plain::read4_2d_ff, s.index);
  if (!runnable(state, b)) return;
  const u8::ImageRecord* rec = image().record();
  const std::vector<Eight> v = eights(s.index, kind);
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
  state.SetItemsProcessed(state.iterations() * kEights * 8);
}

void bench_read8_model(benchmark::State& state, const Sampler& s, Kind kind) {
  const std::vector<Eight> v = eights(s.index, kind);
  float block[32];
  for (auto _ : state) {
    for (const Eight& p : v) {
      for (int k = 0; k < 8; ++k) model_pixel(s.index, p.x[k], p.y[k], block + 4 * k);
      benchmark::DoNotOptimize(block);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEights * 8);
}

// ---- row reads --------------------------------------------------------------------
enum class Line { UnitStep, Diagonal };

struct RowArgs {
  float start[2], step[2];
};
RowArgs row_args(int s, Line line) {
  const float sx = normalized(s) ? 1.0f / kWidth : 1.0f, sy = normalized(s) ? 1.0f / kHeight : 1.0f;
  const RowArgs unit{{20.5f * sx, 20.5f * sy}, {sx, 0.0f}};
  const RowArgs diagonal{{0.3f * sx, 0.7f * sy}, {1.1f * sx, 0.23f * sy}};
  return line == Line::UnitStep ? unit : diagonal;
}

void bench_row(benchmark::State& state, Build b, bool t, const Sampler& s, Line line) {
  const u8::EntryPoint e = slot(t, b, u8::transposed::read_array_2d_ff, u8::plain::read_array_2d_ff, s.index);
  if (!runnable(state, b)) return;
  const RowArgs a = row_args(s.index, line);
  const V4 start = {a.start[0], a.start[1], 0.0f, 0.0f}, step = {a.step[0], a.step[1], 0.0f, 0.0f};
  bench::row_read_loop<kRun>(state, e, t, image().record(), start, step);
}

void bench_row_model(benchmark::State& state, const Sampler& s, Line line) {
  const RowArgs a = row_args(s.index, line);
  static float out[kRun * 4];
  for (auto _ : state) {
    const auto groups = model::row_coordinates(0, model::row_groups(kRun), a.start, a.step, model::StartOperand::Second);
    for (size_t g = 0; g < groups.size(); ++g)
      for (int j = 0; j < 4; ++j) model_pixel(s.index, groups[g].x[j], groups[g].y[j], out + 16 * g + 4 * j);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * kRun);
}

// Names: read8/<sampler>/<span|scattered>/<layout>/<build>[/two_read4] or .../model;
// read_array/<sampler>/<unit_step|diagonal>/<layout>/<build> or .../model.
const bool kRegistered = [] {
  for (const Sampler& s : kBenchSamplers) {
    for (Kind kind : {Kind::Span, Kind::Scattered}) {
      const std::string stem = std::string("read8/") + s.words + (kind == Kind::Span ? "/span/" : "/scattered/");
      for (bool t : {true, false})
        for (Build b : host::kBuilds)
          for (bool two : {false, true})
            benchmark::RegisterBenchmark(
                (stem + (t ? "transposed/" : "plain/") + host::build_name(b) + (two ? "/two_read4" : "")).c_str(),
                [b, t, &s, kind, two](benchmark::State& st) { bench_read8(st, b, t, s, kind, two); });
      benchmark::RegisterBenchmark((stem + "model").c_str(),
                                   [&s, kind](benchmark::State& st) { bench_read8_model(st, s, kind); });
    }
    for (Line line : {Line::UnitStep, Line::Diagonal}) {
      const std::string stem =
          std::string("read_array/") + s.words + (line == Line::UnitStep ? "/unit_step/" : "/diagonal/");
      for (bool t : {true, false})
        for (Build b : host::kBuilds)
          benchmark::RegisterBenchmark((stem + (t ? "transposed/" : "plain/") + host::build_name(b)).c_str(),
                                       [b, t, &s, line](benchmark::State& st) { bench_row(st, b, t, s, line); });
      benchmark::RegisterBenchmark((stem + "model").c_str(),
                                   [&s, line](benchmark::State& st) { bench_row_model(st, s, line); });
    }
  }
  return true;
}();

}  // namespace
