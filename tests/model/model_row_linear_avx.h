// Scalar model of the AVX unnormalized linear row reads, the frame's part:
// the run values, the choice of path, the whole-run border, the zero-step run,
// the general path and the fixed-row path (with its edge and zero groups).
// The horizontal and diagonal runs have models of their own; here they are
// only named as the chosen path.
//
// Every operation takes its operands in the library's order, one rounding
// each (the order decides which NaN a result keeps); the NaN
// outcome of each operation is the processor's (model_quad_linear.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "pixel/record.h"
#include "tests/model/model_linear.h"
#include "tests/model/model_quad_linear.h"
#include "tests/model/scalar.h"

namespace model {
// The AVX10 design's model: its types are its own, even where the other
// design's model uses the same names, so one program can hold both.
inline namespace linear_avx {

enum class LinearAvxPath { WholeBorder, General, FixedRow, Horizontal, Diagonal, ZeroStep };
inline const char* row_path_name(LinearAvxPath p) {
  switch (p) {
    case LinearAvxPath::WholeBorder: return "whole-run border";
    case LinearAvxPath::General: return "general";
    case LinearAvxPath::FixedRow: return "fixed row";
    case LinearAvxPath::Horizontal: return "horizontal";
    case LinearAvxPath::Diagonal: return "diagonal";
    case LinearAvxPath::ZeroStep: return "zero step";
  }
  return "?";
}

struct LinearRowRun {
  LinearAvxPath path = LinearAvxPath::WholeBorder;
  int32_t n = 0, last = 0;
  uint64_t groups = 0;
  float s[4] = {0, 0, 0, 0}, step[4] = {0, 0, 0, 0};
  bool const_x = false, const_y = false, zero_y = false;
  int32_t i0[2] = {0, 0}, i1[2] = {0, 0};
  float w[2] = {0, 0};
};

// Steps 1 to 5 of the frame, with the fixed-row path's own entry test.
inline LinearRowRun linear_row_run(const u8::ImageRecord& r, int sampler, int32_t n, uint64_t count,
                                   const float start[4], const float step[4]) {
  LinearRowRun run;
  const bool edge = sampler_mode(sampler) == kClampEdge;
  run.n = n;
  run.groups = (count + 3) >> 2;
  run.last = wrap_add(n, wrap_add(static_cast<int32_t>(static_cast<uint32_t>(count)), -1));
  for (int a = 0; a < 4; ++a) {
    run.step[a] = step[a];
    run.s[a] = edge ? min_b(start[a], from_bits(0x4E800000u)) : start[a];
  }
  if (!edge) {
    for (int a = 0; a < 4; ++a) {
      const float first = static_cast<float>(n) * step[a] + start[a];
      const float last = static_cast<float>(run.last) * step[a] + start[a];
      const float hi = first > last ? first : last, lo = first < last ? first : last;
      if (hi <= -0.5f || r.sizeF[a] <= lo - 0.5f) return run;  // LinearAvxPath::WholeBorder
    }
  }
  const float bound = 1.0f - abs_f(static_cast<float>(run.last) * from_bits(0x34000000u));
  bool cw[2];
  for (int a = 0; a < 2; ++a) {
    const bool integral = static_cast<float>(round_i(step[a])) == step[a];
    const float v = run.s[a] - 0.5f;
    cw[a] = integral && (v - floor_f(v)) < bound;
    const float u = run.s[a] + -0.5f, f = floor_f(u);
    run.i0[a] = round_i(f);
    run.i1[a] = u != f ? wrap_add(run.i0[a], 1) : run.i0[a];
    run.w[a] = u - f;
  }
  run.const_x = cw[0];
  run.const_y = cw[1];
  run.zero_y = step[1] == 0.0f;
  if (!run.const_y) run.path = LinearAvxPath::General;
  else if (!run.const_x)
    run.path = run.zero_y && run.i0[1] >= 0 && run.i1[1] <= r.maxIndex[1] ? LinearAvxPath::FixedRow : LinearAvxPath::General;
  else if (!run.zero_y) run.path = LinearAvxPath::Diagonal;
  else if (round_i(step[0]) != 0) run.path = LinearAvxPath::Horizontal;
  else run.path = LinearAvxPath::ZeroStep;
  return run;
}

enum class LinearGroup { Zero, Computed, Edge, Interior, Constant };

struct LinearRowResult {
  LinearAvxPath path = LinearAvxPath::WholeBorder;
  std::vector<LinearGroup> kind;  // per group
  std::vector<float> px;       // 16 per group: pixel j's channel c at 16 g + 4 j + c
};

// texel(x, y): the texel's bytes as a little-endian word. The horizontal
// and diagonal paths leave kind and px empty.
inline LinearRowResult linear_row(const u8::ImageRecord& r, int sampler, int32_t n, uint64_t count,
                                  const float start[4], const float step[4],
                                  const std::function<uint32_t(int, int)>& texel) {
  const LinearRowRun run = linear_row_run(r, sampler, n, count, start, step);
  const bool edge = sampler_mode(sampler) == kClampEdge;
  LinearRowResult res;
  res.path = run.path;
  if (run.path == LinearAvxPath::Horizontal || run.path == LinearAvxPath::Diagonal) return res;
  const uint64_t G = run.groups;
  res.kind.assign(G, LinearGroup::Zero);
  res.px.assign(16 * G, 0.0f);
  const float scale = from_bits(0x3B808081u);
  auto byte = [&](int32_t i, int32_t j, int c) -> float {
    return static_cast<float>(static_cast<uint8_t>(texel(i, j) >> (8 * c)));
  };
  auto store_quad = [&](uint64_t g, const float x[4], const float y[4]) {
    const QuadLinearRead q = linear_quad(r, sampler, x, y, QuadFloor::Exact);
    linear_quad_result(q, Layout::Pixel, texel, &res.px[16 * g], from_bits(0x3B808081u));
  };

  if (run.path == LinearAvxPath::WholeBorder) return res;
  if (run.path == LinearAvxPath::ZeroStep) {
    const Rgba p = read_2d_linear(r, sampler, run.s, [&](int32_t i, int32_t j, int32_t) {
      const uint32_t t = texel(i, j);
      return std::array<uint8_t, 4>{uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16), uint8_t(t >> 24)};
    });
    for (uint64_t g = 0; g < G; ++g) {
      res.kind[g] = LinearGroup::Constant;
      for (int j = 0; j < 4; ++j)
        for (int c = 0; c < 4; ++c) res.px[16 * g + 4 * j + c] = p.v[c];
    }
    return res;
  }

  float k[4];
  for (int j = 0; j < 4; ++j) k[j] = static_cast<float>(wrap_add(n, j));
  auto advance = [&] {
    for (float& v : k) v = v + 4.0f;
  };
  const float x0 = run.s[0], y0 = run.s[1], dx = run.step[0], dy = run.step[1];

  if (run.path == LinearAvxPath::General) {
    enum Stage { Leading, Entering, Interior, Leaving, Trailing };
    Stage stage = edge ? Interior : Leading;
    for (uint64_t g = 0; g < G; ++g, advance()) {
      LinearAxis ax[4], ay[4];
      bool all_border = true, border = false;
      for (int j = 0; j < 4; ++j) {
        const float x = nan_add(x0, nan_mul(dx, k[j])), y = nan_add(y0, nan_mul(dy, k[j]));
        ax[j] = linear_axis(x, r.sizeF[0], r.maxIndex[0], sampler_mode(sampler), false);
        ay[j] = linear_axis(y, r.sizeF[1], r.maxIndex[1], sampler_mode(sampler), false);
        const bool bx = ax[j].border0() || ax[j].border1(), by = ay[j].border0() || ay[j].border1();
        border = border || bx || by;
        const bool outside = (ax[j].border0() && ax[j].border1()) || (ay[j].border0() && ay[j].border1());
        all_border = all_border && outside;
      }
      if (!edge) {
        if (stage == Leading && !all_border) stage = Entering;
        if (stage == Entering && !border) stage = Interior;
        if (stage == Interior && border) stage = Leaving;
        if (stage == Leaving && all_border) stage = Trailing;
        if (stage == Leading || stage == Trailing) continue;  // zero group
      }
      res.kind[g] = LinearGroup::Computed;
      for (int j = 0; j < 4; ++j) {
        auto p = [&](int32_t i, int32_t jj, int c) { return i < 0 || jj < 0 ? 0.0f : nan_mul(byte(i, jj, c), scale); };
        for (int c = 0; c < 4; ++c) {
          const float top = nan_lerp(p(ax[j].i0, ay[j].i0, c), p(ax[j].i1, ay[j].i0, c), ax[j].w);
          const float bottom = nan_lerp(p(ax[j].i0, ay[j].i1, c), p(ax[j].i1, ay[j].i1, c), ax[j].w);
          res.px[16 * g + 4 * j + c] = nan_lerp(top, bottom, ay[j].w);
        }
      }
    }
    return res;
  }

  // The fixed-row path.
  // maxIndex as a float, exact for the callers' images (below 2^24); for
  // wider ones the largest float not above it, so that no lane names a
  // column past the row.
  float maxX = static_cast<float>(r.maxIndex[0]);
  if (static_cast<int64_t>(maxX) > r.maxIndex[0]) maxX = std::nextafter(maxX, 0.0f);
  const bool backward = dx < 0.0f;
  const bool centre_y = run.i0[1] == run.i1[1];
  enum State { Leading, Entering, Interior, Leaving, Trailing };
  State state = edge ? Entering : Leading;
  for (uint64_t g = 0; g < G; ++g, advance()) {
    float x[4], y[4];
    // A lane whose x is not a number is no interior lane (outside the
    // callers' limits): its group goes to the four-pixel read.
    bool all_entry = true, all_inside = true, past_exit = false, all_beyond = true;
    for (int j = 0; j < 4; ++j) {
      x[j] = nan_add(x0, nan_mul(dx, k[j]));
      y[j] = y0;
      const bool left = x[j] <= -0.5f, right = r.sizeF[0] <= x[j] - 0.5f;
      all_entry = all_entry && (backward ? right : left);
      all_beyond = all_beyond && (left || right);
      all_inside = all_inside && 0.5f <= x[j] && x[j] - 0.5f <= maxX;
      past_exit = past_exit || (backward ? x[j] < 0.5f : maxX < x[j] - 0.5f);
    }
    if (state == Leading && !all_entry) state = Entering;
    if (state == Entering && all_inside) state = Interior;
    if (state == Interior && past_exit) state = Leaving;
    if (!edge && state == Leaving && all_beyond) state = Trailing;
    if (state == Leading || state == Trailing) continue;
    if (state != Interior || !all_inside) {
      res.kind[g] = LinearGroup::Edge;
      store_quad(g, x, y);
      continue;
    }
    res.kind[g] = LinearGroup::Interior;
    for (int j = 0; j < 4; ++j) {
      const float u = x[j] + -0.5f, f = floor_f(u);
      const int32_t c0 = round_i(f), c1 = u != f ? c0 + 1 : c0;
      const float w = u - f;
      for (int c = 0; c < 4; ++c) {
        auto row = [&](int32_t jj) { return lerp(byte(c0, jj, c) * scale, byte(c1, jj, c) * scale, w); };
        const float t = row(run.i0[1]);
        res.px[16 * g + 4 * j + c] = centre_y ? t : lerp(t, row(run.i1[1]), run.w[1]);
      }
    }
  }
  return res;
}

}  // namespace linear_avx
}  // namespace model
