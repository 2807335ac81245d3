// Scalar model of the horizontal runs of the AVX unnormalized linear row
// reads (clamp 17, clamp_edge 18): both axes constant-weight, y step 0, an
// integral x step. One group and one pixel at a time in float32:
//
//  - the run values the frame hands over (model_row_linear_avx.h: the
//    weights and first indices taken once from the start), and the first
//    column c0 = dx n + i0.x;
//  - which groups are leading, edge, interior and trailing groups, with the
//    bound of each pass on the groups it covers;
//  - the interior pixel values by loop kind and scaling order, the rows of
//    the address mode and the two-pass y blend;
//  - edge groups as the four-pixel read, replicated runs as the single
//    clamp_edge read at the run's first pixel, zero groups as +0.0.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pixel/record.h"
#include "tests/model/model_linear.h"
#include "tests/model/model_quad_linear.h"
#include "tests/model/model_row_linear_avx.h"  // the run values
#include "tests/model/scalar.h"

namespace model {
// The AVX10 design's model: its types are its own, even where the other
// design's model uses the same names, so one program can hold both.
inline namespace linear_avx {

struct HorizontalRun {
  int32_t n = 0;
  uint64_t groups = 0;
  float x0 = 0, y0 = 0, step_x = 0;  // s (clamp_edge: clamped) and dx as float
  int32_t dx = 0;                    // int(dx)
  int32_t i0x = 0, i0y = 0, i1y = 0;
  float wx = 0, wy = 0;
  bool x_single = false, y_single = false;
  int32_t c0 = 0;
};

// The run values of a row read with sampler 17 or 18 (lanes 2 and 3 of
// start and step 0), when the frame sends the run to a horizontal path;
// false for every other run.
inline bool horizontal_run(const u8::ImageRecord& r, int sampler, int32_t n, uint64_t count, const float start[2],
                           const float step[2], HorizontalRun& run) {
  const float s4[4] = {start[0], start[1], 0.0f, 0.0f}, d4[4] = {step[0], step[1], 0.0f, 0.0f};
  const LinearRowRun f = linear_row_run(r, sampler, n, count, s4, d4);
  if (f.path != LinearAvxPath::Horizontal) return false;
  run.n = n;
  run.groups = f.groups;
  run.x0 = f.s[0];
  run.y0 = f.s[1];
  run.step_x = step[0];
  run.dx = round_i(step[0]);
  run.i0x = f.i0[0];
  run.i0y = f.i0[1];
  run.i1y = f.i1[1];
  run.wx = f.w[0];
  run.wy = f.w[1];
  run.x_single = f.i0[0] == f.i1[0];
  run.y_single = f.i0[1] == f.i1[1];
  run.c0 = wrap_add(wrap_mul(run.dx, n), run.i0x);
  return true;
}

enum class HGroup { Zero, Replicated, Edge, Interior };

struct HorizontalResult {
  std::vector<HGroup> kind;  // per group
  std::vector<float> px;     // 16 per group: pixel j's channel c at 16 g + 4 j + c
};

// texel(x, y): the texel's bytes as a little-endian word. inv255: the host
// block's value.
inline HorizontalResult horizontal_row(const u8::ImageRecord& r, int sampler, bool transposed,
                                       const HorizontalRun& run, const std::function<uint32_t(int, int)>& texel,
                                       float inv255 = from_bits(0x3B808081u)) {
  const bool edge_mode = sampler_mode(sampler) == kClampEdge;
  const uint64_t G = run.groups;
  const int32_t W = wrap_add(r.maxIndex[0], 1), maxY = r.maxIndex[1];
  const int32_t dx = run.dx, e = run.x_single ? 0 : 1;
  const bool neg = dx < 0;
  auto col = [&](uint64_t g) { return wrap_add(run.c0, wrap_mul(wrap_mul(4, dx), static_cast<int32_t>(g))); };
  // dx > 0: last column L_g; dx < 0: left column l_g and right column r_g.
  auto last = [&](uint64_t g) { return wrap_add(wrap_add(col(g), wrap_mul(3, dx)), e); };
  auto left = [&](uint64_t g) { return wrap_add(col(g), wrap_mul(3, dx)); };
  auto right = [&](uint64_t g) { return wrap_add(col(g), e); };

  HorizontalResult out;
  out.kind.assign(G, HGroup::Interior);
  out.px.assign(16 * G, 0.0f);

  // Segmentation.
  uint64_t g = 0;
  while (g < G && (neg ? left(g) >= W : last(g) < 0)) out.kind[g++] = edge_mode ? HGroup::Replicated : HGroup::Zero;
  if (g < G && (neg ? right(g) >= W : col(g) < 0)) out.kind[g++] = HGroup::Edge;
  const uint64_t g0 = g;

  // Rows.
  int32_t top = run.i0y, bottom = run.i1y;
  bool two_rows = !run.y_single;
  if (edge_mode) {
    if (top < 0) top = 0, two_rows = false;
    else if (top >= maxY) top = maxY, two_rows = false;
  }
  auto inside_row = [&](int32_t j) { return edge_mode || (j >= 0 && j <= maxY); };
  const bool window = (dx == 1 || dx == -1) && e == 1;

  // Groups a pass covers from g0: a row inside, or clamp's zero or border pass.
  enum class Pass { Inside, ZeroTop, BorderBottom };
  auto covered = [&](Pass p) -> uint64_t {
    uint64_t k = g0;
    for (; k < G; ++k) {
      const uint64_t d = k - g0;
      bool in;
      if (p == Pass::ZeroTop) in = neg ? left(k) >= -2 : last(k) <= W;
      else if (p == Pass::BorderBottom || !window) in = neg ? left(k) >= 0 : last(k) < W;
      else if (!neg) in = transposed ? last(k) <= W : last(k) < W;
      else if (transposed) in = left(k) >= 0 || (left(k) == -1 && d >= 2 && d % 2 == 0);  // after two-group steps
      else if (edge_mode) in = left(k) >= 0 && !(col(k) == 3 && d % 2 == 0);  // the one-group step needs c >= 4
      else in = left(k) >= 0;
      if (!in) break;
    }
    return k;
  };
  uint64_t ge = g0;
  if (g0 < G && (neg ? left(g0) >= 0 : last(g0) < W)) {
    ge = covered(inside_row(top) ? Pass::Inside : Pass::ZeroTop);
    if (two_rows) ge = covered(inside_row(bottom) ? Pass::Inside : Pass::BorderBottom);
  }
  for (uint64_t k = g0; k < ge; ++k) out.kind[k] = HGroup::Interior;
  if (ge < G && (neg ? right(ge) >= 0 : col(ge) < W)) out.kind[ge++] = HGroup::Edge;
  for (uint64_t k = ge; k < G; ++k) out.kind[k] = edge_mode ? HGroup::Replicated : HGroup::Zero;
  const uint64_t trailing = ge;  // a replicated run begins at group 0 and here

  // Values.
  const float K = from_bits(0x3B808081u);
  auto byte = [&](int32_t x, int32_t y, int c) { return static_cast<float>((texel(x, y) >> (8 * c)) & 0xFF); };
  // The first texel of a plain sliding-window pass is scaled by the host's
  // inv255; the transposed window's column beyond the edge is the border.
  const int32_t first_texel = neg ? wrap_add(col(g0), 1) : col(g0);
  auto T = [&](int32_t x, int32_t y, int c) -> float {
    if (window && !transposed && x == first_texel) return byte(x, y, c) * inv255;
    if (window && transposed && (x < 0 || x >= W)) {
      if (!edge_mode) return 0.0f;
      return byte(x < 0 ? 0 : W - 1, y, c) * K;
    }
    return byte(x, y, c) * K;
  };
  auto row_value = [&](int32_t x, int32_t y, int c) -> float {
    if (e == 0) return T(x, y, c);
    if (window) return lerp(T(x, y, c), T(wrap_add(x, 1), y, c), run.wx);
    return lerp(byte(x, y, c), byte(wrap_add(x, 1), y, c), run.wx) * inv255;
  };
  auto fetch = [&](int x, int y, int) {
    const uint32_t t = texel(x, y);
    return std::array<uint8_t, 4>{static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8),
                                  static_cast<uint8_t>(t >> 16), static_cast<uint8_t>(t >> 24)};
  };
  auto pixel_k = [&](uint64_t grp, int j) {
    return static_cast<float>(wrap_add(wrap_add(run.n, static_cast<int32_t>(4 * grp)), j));
  };
  std::vector<float> rep;  // the pixel of the replicated run being stored
  for (uint64_t k = 0; k < G; ++k) {
    float* o = &out.px[16 * k];
    switch (out.kind[k]) {
      case HGroup::Zero:
        break;
      case HGroup::Replicated: {
        if (k == 0 || k == trailing) {
          const float c[4] = {run.x0 + run.step_x * pixel_k(k, 0), run.y0, 0.0f, 0.0f};
          const Rgba p = read_2d_linear(r, 18, c, fetch);
          rep.assign(p.v, p.v + 4);
        }
        for (int j = 0; j < 4; ++j)
          for (int c = 0; c < 4; ++c) o[4 * j + c] = rep[c];
        break;
      }
      case HGroup::Edge: {
        float X[4], Y[4], q[16];
        for (int j = 0; j < 4; ++j) X[j] = run.x0 + run.step_x * pixel_k(k, j), Y[j] = run.y0;
        const QuadLinearRead read = linear_quad(r, sampler, X, Y, QuadFloor::Exact);
        linear_quad_result(read, Layout::Pixel, texel, q, inv255, K);
        for (int i = 0; i < 16; ++i) o[i] = q[i];
        break;
      }
      case HGroup::Interior:
        for (int j = 0; j < 4; ++j) {
          const int32_t x = wrap_add(col(k), wrap_mul(j, dx));
          for (int c = 0; c < 4; ++c) {
            const float t = inside_row(top) ? row_value(x, top, c) : 0.0f;
            float v = t;
            if (two_rows) v = inside_row(bottom) ? lerp(t, row_value(x, bottom, c), run.wy) : t - run.wy * t;
            o[4 * j + c] = v;
          }
        }
        break;
    }
  }
  return out;
}

}  // namespace linear_avx
}  // namespace model
