// Calling the nearest clamp row reads (samplers 1 and 9) through their table
// slots, with the output poisoned and one sentinel group past the run, and
// the values the scalar model expects in the same arrangement. Shared by the
// row-read tests and benchmarks.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_row_clamp.h"

namespace row_clamp {

using host::Build;
using model::Layout;
using u8::ImageRecord;
using V4 = __attribute__((vector_size(16))) float;

constexpr Layout kLayouts[] = {Layout::Planar, Layout::Pixel};
constexpr int kSamplers[] = {1, 9};
inline const char* layout_name(Layout l) { return l == Layout::Planar ? "transposed" : "plain"; }

inline model::FloorForm floor_form(Build b) {
  return b == Build::SSE3 ? model::FloorForm::Truncation : model::FloorForm::Rounding;
}
// The transposed unnormalized members count their interior groups.
inline bool counting_form(Layout l, int sampler) { return l == Layout::Planar && !((sampler >> 3) & 1); }

inline model::RowRun model_run(Build b, Layout l, const model::RowCall& c, const float size[4]) {
  return model::row_clamp(c, size, floor_form(b), counting_form(l, c.sampler));
}

// 16-byte aligned floats, poisoned with 0xEE bytes.
struct Floats {
  explicit Floats(size_t n) : p(static_cast<float*>(std::aligned_alloc(64, (4 * n + 63) / 64 * 64)), &std::free) {
    std::memset(p.get(), 0xEE, 4 * n);
  }
  std::unique_ptr<float, decltype(&std::free)> p;
};

// The output of one call: plain, 16 floats a group; transposed, the four
// planes one after the other, 4 floats a group each. One more group than
// the run's is allocated and must stay poisoned.
struct RowOutput {
  uint64_t groups;
  std::vector<uint32_t> bits;  // the run's groups only
  bool sentinel_intact = true;
};

inline std::string describe(Build b, Layout l, const model::RowCall& c, const ImageRecord* r) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%s %s sampler %d, image %gx%g, n %d count %llu start (%a, %a) step (%a, %a)",
                host::build_name(b), layout_name(l), c.sampler, r->sizeF[0], r->sizeF[1], c.n,
                static_cast<unsigned long long>(c.count), c.x0, c.y0, c.dx, c.dy);
  return buf;
}

inline constexpr float kPoison = __builtin_nanf("0x5a5a5");

inline int32_t call_row(Build b, Layout l, const ImageRecord* r, const model::RowCall& c, float* const planes[4]) {
  const V4 start = {c.x0, c.y0, kPoison, -kPoison};
  const V4 step = {c.dx, c.dy, -kPoison, kPoison};
  if (l == Layout::Planar) {
    auto f = reinterpret_cast<host::RowReadTransposed>(
        host::transposed_slot(b, u8::transposed::read_array_2d_ff + c.sampler));
    return f(r, c.n, c.count, start, step, planes[0], planes[1], planes[2], planes[3]);
  }
  auto f = reinterpret_cast<host::RowReadPlain>(host::plain_slot(b, u8::plain::read_array_2d_ff + c.sampler));
  return f(r, c.n, c.count, start, step, planes[0]);
}

// Calls the row read under the fault catcher; false if it touched a guard page
// or returned other than 0.
inline bool run_row(Build b, Layout l, const ImageRecord* r, const model::RowCall& c, RowOutput* out,
                    uintptr_t* fault = nullptr) {
  const uint64_t G = model::row_groups(c.count);
  out->groups = G;
  const size_t per_plane = 4 * (G + 1);
  const int planes_n = l == Layout::Planar ? 4 : 1;
  const size_t floats = l == Layout::Planar ? per_plane : 4 * per_plane;
  std::vector<Floats> buf;
  for (int i = 0; i < planes_n; ++i) buf.emplace_back(floats);
  float* planes[4] = {buf[0].p.get(), nullptr, nullptr, nullptr};
  for (int i = 1; i < planes_n; ++i) planes[i] = buf[i].p.get();
  int32_t ret = -1;
  if (!host::runs_without_fault([&] { ret = call_row(b, l, r, c, planes); }, fault)) return false;
  const size_t used = floats - (l == Layout::Planar ? 4 : 16);
  out->bits.clear();
  for (int i = 0; i < planes_n; ++i) {
    const uint32_t* w = reinterpret_cast<const uint32_t*>(planes[i]);
    out->bits.insert(out->bits.end(), w, w + used);
    for (size_t j = used; j < floats; ++j) out->sentinel_intact = out->sentinel_intact && w[j] == 0xEEEEEEEEu;
  }
  return ret == 0;
}

// What the model says the output holds, in the arrangement of RowOutput.
inline std::vector<uint32_t> expected_bits(const model::RowRun& run, Layout l,
                                           const std::function<uint32_t(int, int)>& texel) {
  const size_t G = run.groups.size();
  std::vector<uint32_t> bits(16 * G);
  for (size_t g = 0; g < G; ++g) {
    float v[16];
    model::quad_result(run.groups[g].quad, l, texel, v);
    for (int j = 0; j < 16; ++j) {
      const size_t at = l == Layout::Pixel ? 16 * g + j : (j / 4) * 4 * G + 4 * g + j % 4;
      bits[at] = model::bits(v[j]);
    }
  }
  return bits;
}

inline std::function<uint32_t(int, int)> texels_of(const host::Image& img) {
  return [&img](int x, int y) {
    uint32_t w;
    std::memcpy(&w, img.texel(x, y), 4);
    return w;
  };
}

}  // namespace row_clamp
