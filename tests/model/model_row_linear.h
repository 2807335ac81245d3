// Scalar model of the unnormalized linear row reads of the SSE builds
// (samplers 17 clamp, 18 clamp_edge): the run set-up and path choice, the
// zero-step run, the whole-run zero fill, the general path and the
// fixed-row path, step by step in float32. The horizontal and diagonal runs
// are models of their own (model_row_linear_horizontal.h, ..._diagonal.h),
// passed in as LinearRowPaths; without them a run they would take is only
// classified.
//
// Output of a run: 16 floats per group, in the four-pixel result order of
// the layout (plain: pixel j's R, G, B, A at 4j; planar: channel c of pixel
// j at 4c + j). Texels come from texel(x, y) as a little-endian word, and
// the model calls it only for texels the rule loads.
//
// The builds differ in their floors (the SSE2 build truncates and corrects)
// and in the conversion scale of the inline paths (the SSE4.1 build's
// 1/255 literal, the SSE2 build's inv255 from the block; equal when the
// block holds 1/255 rounded to float, 0x3B808081).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pixel/record.h"
#include "tests/model/model_linear.h"
#include "tests/model/model_quad_linear.h"
#include "tests/model/model_rows.h"
#include "tests/model/scalar.h"

namespace model {
// The SSE3/SSE41 design's model: its types are its own, even where the other
// design's model uses the same names, so one program can hold both.
inline namespace linear_sse {

enum class RowBuild { SSE3, SSE41 };

enum class LinearSsePath { WholeBorder, General, FixedRow, Forward, Backward, Diagonal, ZeroStep };
inline const char* path_name(LinearSsePath p) {
  switch (p) {
    case LinearSsePath::WholeBorder: return "whole-run border";
    case LinearSsePath::General: return "general";
    case LinearSsePath::FixedRow: return "fixed row";
    case LinearSsePath::Forward: return "forward horizontal";
    case LinearSsePath::Backward: return "backward horizontal";
    case LinearSsePath::Diagonal: return "diagonal";
    case LinearSsePath::ZeroStep: return "zero step";
  }
  return "?";
}

// The run values of the set-up.
struct LinearRowRun {
  int sampler = 17;
  int32_t n = 0;
  uint64_t count = 0, G = 0;
  float s[4] = {}, step[4] = {};
  int32_t last_index = 0;
  bool x_constant = false, y_constant = false;
  float wx = 0, wy = 0;
  bool x_centre = false, y_centre = false;
  int32_t i0[2] = {}, i1[2] = {};
  int32_t int_dx = 0, int_dy = 0;
  bool dy_zero = false;
  int32_t r0 = 0, c0 = 0, W = 0, H = 0;
  int sign_case = 0;
  LinearSsePath path = LinearSsePath::General;
};

// The fraction floor of the SSE2 build: float(trunc), minus 1.0 (a float
// addition) where u is below it.
inline float fraction_floor(float u, RowBuild b) {
  if (b == RowBuild::SSE41) return floor_f(u);
  const float ft = static_cast<float>(trunc_i(u));
  return ft + (u < ft ? -1.0f : 0.0f);
}
// The index floor: the SSE2 build's truncation with an int32 correction.
inline float index_floor(float u, RowBuild b) { return b == RowBuild::SSE41 ? floor_f(u) : floor_by_trunc(u); }


inline LinearRowRun linear_row_setup(const u8::ImageRecord& r, int sampler, int32_t n, uint64_t count,
                                     const float start[4], const float step[4], RowBuild b) {
  LinearRowRun run;
  run.sampler = sampler;
  run.n = n;
  run.count = count;
  run.G = (count + 3) >> 2;
  run.last_index = wrap_add(n, static_cast<int32_t>(static_cast<uint32_t>(count) - 1u));
  for (int l = 0; l < 4; ++l) run.step[l] = step[l];
  const float kf = static_cast<float>(n), kl = static_cast<float>(run.last_index);
  if (sampler_mode(sampler) == kClamp) {
    for (int l = 0; l < 4; ++l) {
      const float first = kf * step[l] + start[l], last = kl * step[l] + start[l];
      const float hi = first > last ? first : last, lo = first < last ? first : last;
      if (hi <= -0.5f || r.sizeF[l] <= lo - 0.5f) {
        run.path = LinearSsePath::WholeBorder;
        return run;
      }
      run.s[l] = start[l];
    }
  } else {
    for (int l = 0; l < 4; ++l) run.s[l] = min_b(start[l], 1073741824.0f);
  }
  bool integral[2];
  for (int l = 0; l < 2; ++l) integral[l] = static_cast<float>(round_i(step[l])) == step[l];
  if (!integral[0] && !integral[1]) return run;  // general
  const float bound = 1.0f - abs_f(kl * 0x1p-23f);
  bool constant[2];
  for (int l = 0; l < 2; ++l) {
    const float t = run.s[l] - 0.5f;
    const float fraction = t - fraction_floor(t, b);
    constant[l] = integral[l] && fraction < bound && std::isfinite(t);
  }
  run.x_constant = constant[0];
  run.y_constant = constant[1];
  if (!run.y_constant) return run;
  float w[2];
  bool centre[2];
  for (int l = 0; l < 2; ++l) {
    const float u = run.s[l] + -0.5f;
    const float f = index_floor(u, b);
    w[l] = u - f;
    centre[l] = u == f;
    run.i0[l] = round_i(f);
    run.i1[l] = centre[l] ? run.i0[l] : wrap_add(run.i0[l], 1);
  }
  run.wx = w[0];
  run.wy = w[1];
  run.x_centre = centre[0];
  run.y_centre = centre[1];
  run.int_dx = round_i(step[0]);
  run.int_dy = round_i(step[1]);
  run.dy_zero = step[1] == 0.0f;
  run.r0 = wrap_add(wrap_mul(run.int_dy, n), run.i0[1]);
  if (!run.x_constant) {
    run.path = LinearSsePath::FixedRow;
    return run;
  }
  run.c0 = wrap_add(wrap_mul(run.int_dx, n), run.i0[0]);
  run.W = r.maxIndex[0] + 1;
  if (!run.dy_zero) {
    run.H = r.maxIndex[1] + 1;
    run.sign_case = (run.int_dx < 0 ? 1 : 0) + (run.int_dy < 0 ? 2 : 0);
    run.path = LinearSsePath::Diagonal;
  } else if (run.int_dx > 0) {
    run.path = LinearSsePath::Forward;
  } else if (run.int_dx < 0) {
    run.path = LinearSsePath::Backward;
  } else {
    run.path = LinearSsePath::ZeroStep;
  }
  return run;
}

using Texel = std::function<uint32_t(int, int)>;

// What a model of a row read is given.
struct LinearRowContext {
  const u8::ImageRecord& r;
  Layout layout;
  RowBuild build;
  const Texel& texel;
  float block_inv255 = inv255();  // the host block's entry (the single reads' model takes 1/255)
  // The conversion scale of the inline paths.
  float scale() const { return build == RowBuild::SSE41 ? from_bits(0x3B808081u) : block_inv255; }
};

using LinearRowOut = std::vector<float>;  // 16 floats per group
using LinearRowPathModel = std::function<void(const LinearRowContext&, const LinearRowRun&, LinearRowOut&)>;
struct LinearRowPaths {
  LinearRowPathModel horizontal, diagonal;  // empty: not modelled here
};

// ---- fallbacks -----------------------------------------------------------------
inline void store_pixel(LinearRowOut& out, uint64_t g, int j, Layout layout, const float rgba[4]) {
  for (int c = 0; c < 4; ++c) out[16 * g + (layout == Layout::Planar ? 4 * c + j : 4 * j + c)] = rgba[c];
}
inline void model_zero_groups(LinearRowOut& out, uint64_t a, uint64_t end) {
  for (uint64_t i = 16 * a; i < 16 * end; ++i) out[i] = 0.0f;
}
inline void model_pixel_groups(LinearRowOut& out, uint64_t a, uint64_t end, Layout layout, const float rgba[4]) {
  for (uint64_t g = a; g < end; ++g)
    for (int j = 0; j < 4; ++j) store_pixel(out, g, j, layout, rgba);
}
// The four-pixel read of the run's sampler at x, y, as group g.
inline void model_edge_group(const LinearRowContext& c, int sampler, LinearRowOut& out, uint64_t g, const float x[4],
                             const float y[4]) {
  const QuadLinearRead q =
      linear_quad(c.r, sampler, x, y, c.build == RowBuild::SSE3 ? QuadFloor::Trunc : QuadFloor::Exact);
  linear_quad_result(q, c.layout, c.texel, &out[16 * g], c.block_inv255, c.scale());
}
// The single read of the sampler at (x, y).
inline void model_single(const LinearRowContext& c, int sampler, float x, float y, float rgba[4]) {
  const float coord[4] = {x, y, 0.0f, 0.0f};
  const Rgba v = read_2d_linear(c.r, sampler, coord, [&](int32_t i, int32_t j, int32_t) {
    const uint32_t w = c.texel(i, j);
    return std::array<uint8_t, 4>{uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
  });
  for (int k = 0; k < 4; ++k) rgba[k] = v.v[k];
}
// clamp_edge edge replication of groups a .. end - 1.
inline void model_edge_replication(const LinearRowContext& c, const LinearRowRun& run, LinearRowOut& out,
                                   uint64_t a, uint64_t end) {
  const float k = static_cast<float>(wrap_add(run.n, static_cast<int32_t>(4u * static_cast<uint32_t>(a))));
  float p[4];
  model_single(c, run.sampler, x86_add(x86_mul(run.step[0], k), run.s[0]), run.s[1], p);
  model_pixel_groups(out, a, end, c.layout, p);
}

// Channel ch of the texel at (i, j) converted, or 0.0 (not loaded) for a
// border index.
inline float converted(const LinearRowContext& c, int32_t i, int32_t j, int ch) {
  if (i < 0 || j < 0) return 0.0f;
  return nan_mul(static_cast<float>(static_cast<uint8_t>(c.texel(i, j) >> (8 * ch))), c.scale());
}

// ---- general path --------------------------------------------------------------
inline void model_general(const LinearRowContext& c, const LinearRowRun& run, LinearRowOut& out) {
  const int mode = sampler_mode(run.sampler);
  const std::vector<GroupCoordinates> groups = row_coordinates(run.n, run.G, run.s, run.step, StartOperand::Second);
  const bool trunc = c.build == RowBuild::SSE3;
  auto split = [&](const GroupCoordinates& grp, LinearAxis ax[4], LinearAxis ay[4], bool& zero, bool& border) {
    zero = true;
    border = false;
    for (int j = 0; j < 4; ++j) {
      ax[j] = linear_axis(grp.x[j], c.r.sizeF[0], c.r.maxIndex[0], mode, false, trunc);
      ay[j] = linear_axis(grp.y[j], c.r.sizeF[1], c.r.maxIndex[1], mode, false, trunc);
      zero = zero && ((ax[j].i0 < 0 && ax[j].i1 < 0) || (ay[j].i0 < 0 && ay[j].i1 < 0));
      border = border || ax[j].i0 < 0 || ax[j].i1 < 0 || ay[j].i0 < 0 || ay[j].i1 < 0;
    }
  };
  enum State { LeadingZeros, LeadingBorder, Clean, TrailingBorder, TrailingZeros } state = LeadingZeros;
  for (uint64_t g = 0; g < run.G; ++g) {
    LinearAxis ax[4], ay[4];
    bool zero, border;
    split(groups[g], ax, ay, zero, border);
    if (mode == kClamp) {
      if (state == LeadingZeros && !zero) state = border ? LeadingBorder : Clean;
      else if (state == LeadingBorder && !border) state = Clean;
      else if (state == Clean && border) state = zero ? TrailingZeros : TrailingBorder;
      else if (state == TrailingBorder && zero) state = TrailingZeros;
      if (state == LeadingZeros || state == TrailingZeros) {
        model_zero_groups(out, g, g + 1);
        continue;
      }
    }
    for (int j = 0; j < 4; ++j) {
      float px[4];
      for (int ch = 0; ch < 4; ++ch) {
        const float top = nan_lerp(converted(c, ax[j].i0, ay[j].i0, ch), converted(c, ax[j].i1, ay[j].i0, ch), ax[j].w);
        const float bottom =
            nan_lerp(converted(c, ax[j].i0, ay[j].i1, ch), converted(c, ax[j].i1, ay[j].i1, ch), ax[j].w);
        px[ch] = nan_lerp(top, bottom, ay[j].w);
      }
      store_pixel(out, g, j, c.layout, px);
    }
  }
}

// ---- fixed-row path ------------------------------------------------------------
inline void model_fixed_row(const LinearRowContext& c, const LinearRowRun& run, LinearRowOut& out) {
  if (!(run.dy_zero && run.r0 >= 0 && run.i1[1] <= c.r.maxIndex[1])) return model_general(c, run, out);
  const bool clamp = sampler_mode(run.sampler) == kClamp;
  const bool forward = !(run.step[0] < 0.0f);
  const std::vector<GroupCoordinates> groups = row_coordinates(run.n, run.G, run.s, run.step, StartOperand::Second);
  const float S = c.r.sizeF[0], M = static_cast<float>(c.r.maxIndex[0]);
  auto all = [&](uint64_t g, auto&& test) {
    for (int j = 0; j < 4; ++j)
      if (!test(groups[g].x[j])) return false;
    return true;
  };
  auto any = [&](uint64_t g, auto&& test) {
    for (int j = 0; j < 4; ++j)
      if (test(groups[g].x[j])) return true;
    return false;
  };
  auto left_out = [](float x) { return x <= -0.5f; };
  auto right_out = [&](float x) { return S <= x - 0.5f; };
  auto edge = [&](float x) { return x < 0.5f || M < x - 0.5f; };
  auto far = [&](float x) { return forward ? M < x - 0.5f : x < 0.5f; };
  const float y0[4] = {run.s[1], run.s[1], run.s[1], run.s[1]};
  auto edge_group = [&](uint64_t g) { model_edge_group(c, run.sampler, out, g, groups[g].x, y0); };
  auto interior = [&](uint64_t g) {
    for (int j = 0; j < 4; ++j) {
      const float u = groups[g].x[j] + -0.5f;
      const float f = index_floor(u, c.build);
      const float w = u - f;
      const int32_t i0 = round_i(f), i1 = u == f ? i0 : i0 + 1;
      float px[4];
      for (int ch = 0; ch < 4; ++ch) {
        const float top = nan_lerp(converted(c, i0, run.r0, ch), converted(c, i1, run.r0, ch), w);
        px[ch] = run.y_centre
                     ? top
                     : nan_lerp(top, nan_lerp(converted(c, i0, run.r0 + 1, ch), converted(c, i1, run.r0 + 1, ch), w),
                                run.wy);
      }
      store_pixel(out, g, j, c.layout, px);
    }
  };
  uint64_t g = 0;
  if (clamp)
    for (; g < run.G && (forward ? all(g, left_out) : all(g, right_out)); ++g) model_zero_groups(out, g, g + 1);
  for (; g < run.G && any(g, edge); ++g) edge_group(g);
  if (g < run.G) {
    do interior(g++);
    while (g < run.G && !any(g, far));
  }
  for (; g < run.G; ++g) {
    if (clamp && all(g, [&](float x) { return left_out(x) || right_out(x); })) return model_zero_groups(out, g, run.G);
    edge_group(g);
  }
}

// ---- the whole row read ----------------------------------------------------------
// Returns the run values; `out` gets 16 * G floats (left as they are for a
// horizontal or diagonal run whose model is not given).
inline LinearRowRun model_linear_row(const LinearRowContext& c, int sampler, int32_t n, uint64_t count,
                                     const float start[4], const float step[4], LinearRowOut& out,
                                     const LinearRowPaths& paths = {}) {
  const LinearRowRun run = linear_row_setup(c.r, sampler, n, count, start, step, c.build);
  out.assign(16 * run.G, 0.0f);
  switch (run.path) {
    case LinearSsePath::WholeBorder: model_zero_groups(out, 0, run.G); break;
    case LinearSsePath::General: model_general(c, run, out); break;
    case LinearSsePath::FixedRow: model_fixed_row(c, run, out); break;
    case LinearSsePath::ZeroStep: {
      float p[4];
      model_single(c, sampler, run.s[0], run.s[1], p);
      model_pixel_groups(out, 0, run.G, c.layout, p);
      break;
    }
    case LinearSsePath::Forward:
    case LinearSsePath::Backward:
      if (paths.horizontal) paths.horizontal(c, run, out);
      break;
    case LinearSsePath::Diagonal:
      if (paths.diagonal) paths.diagonal(c, run, out);
      break;
  }
  return run;
}

}  // namespace linear_sse
}  // namespace model
