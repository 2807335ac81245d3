// Scalar model of the AVX build's unnormalized linear row reads on a
// diagonal run: both axes constant-weight (integral steps whose start
// fraction holds over the run) and a y step other than 0. Written in
// float32, one rounding per operation, sharing nothing with the library:
//   - the run values the path takes (first column and row, weights, centre
//     flags), from the frame's (model_row_linear_avx.h);
//   - which stage each group belongs to (zero, edge or interior), test by
//     test in signed 32-bit arithmetic that wraps;
//   - the values: an edge group is the four-pixel read at its pixels'
//     coordinates (model_quad_linear.h); an interior pixel blends x within
//     each row (raw bytes then the host's inv255 for two texels, the byte
//     times the built-in 1/255 for one), then y on the scaled rows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pixel/record.h"
#include "tests/model/model_quad_linear.h"
#include "tests/model/model_row_linear_avx.h"
#include "tests/model/model_rows.h"
#include "tests/model/scalar.h"

namespace model {
// The AVX10 design's model: its types are its own, even where the other
// design's model uses the same names, so one program can hold both.
inline namespace linear_avx {

// The run as the diagonal path sees it, from the frame's run values.
struct DiagonalValues {
  bool diagonal = false;  // the frame chose the diagonal path
  uint64_t groups = 0;
  int32_t n = 0, dx = 0, dy = 0, c0 = 0, r0 = 0;
  float wx = 0, wy = 0;
  bool single_x = false, single_y = false;
  int32_t W = 0, H = 0;
  float s[4] = {0, 0, 0, 0};  // the start the path uses (clamp_edge: at most 2^30)
  float step[4] = {0, 0, 0, 0};
};

inline DiagonalValues diagonal_values(const u8::ImageRecord& r, bool clamp_edge, int32_t n, uint64_t count,
                                      const float start[4], const float step[4]) {
  const LinearRowRun run = linear_row_run(r, clamp_edge ? 18 : 17, n, count, start, step);
  DiagonalValues v;
  v.diagonal = run.path == LinearAvxPath::Diagonal;
  v.groups = run.groups;
  v.n = n;
  for (int k = 0; k < 4; ++k) v.s[k] = run.s[k], v.step[k] = run.step[k];
  v.dx = round_i(step[0]);
  v.dy = round_i(step[1]);
  v.c0 = wrap_add(wrap_mul(v.dx, n), run.i0[0]);
  v.r0 = wrap_add(wrap_mul(v.dy, n), run.i0[1]);
  v.wx = run.w[0];
  v.wy = run.w[1];
  v.single_x = run.i0[0] == run.i1[0];
  v.single_y = run.i0[1] == run.i1[1];
  v.W = wrap_add(r.maxIndex[0], 1);
  v.H = wrap_add(r.maxIndex[1], 1);
  return v;
}

// The stage of every group, in group order.
inline std::vector<DiagonalGroup> diagonal_groups(const DiagonalValues& v, bool clamp_edge) {
  const uint64_t G = v.groups;
  std::vector<DiagonalGroup> kind;
  const int32_t ex = v.single_x ? 0 : 1, ey = v.single_y ? 0 : 1;
  const bool case_down = v.dy > 0;  // sign cases 0 and 1
  const bool negative_x = v.dx < 0;  // sign cases 1 and 3
  auto c = [&](uint64_t g) { return wrap_add(v.c0, wrap_mul(wrap_mul(4, v.dx), static_cast<int32_t>(g))); };
  auto rw = [&](uint64_t g) { return wrap_add(v.r0, wrap_mul(wrap_mul(4, v.dy), static_cast<int32_t>(g))); };
  auto plus = [](int32_t a, int32_t b, int32_t e = 0) { return wrap_add(wrap_add(a, b), e); };
  const int32_t dx3 = wrap_mul(3, v.dx), dy3 = wrap_mul(3, v.dy);
  // The tests of the sign-case table, on group g.
  auto lead_rows = [&](uint64_t g) { return case_down ? plus(rw(g), dy3, ey) < 0 : plus(rw(g), dy3) >= v.H; };
  auto lead_cols = [&](uint64_t g) { return negative_x ? plus(c(g), dx3) >= v.W : plus(c(g), dx3, ex) < 0; };
  auto entering = [&](uint64_t g) {
    const bool col = negative_x ? plus(c(g), ex) >= v.W : c(g) < 0;
    const bool row = case_down ? rw(g) < 0 : plus(rw(g), ey) >= v.H;
    return col || row;
  };
  auto interior = [&](uint64_t g) {
    const bool col = negative_x ? plus(c(g), dx3) >= 0 : plus(c(g), dx3, ex) < v.W;
    const bool row = case_down ? plus(rw(g), dy3, ey) < v.H : plus(rw(g), dy3) >= 0;
    return col && row;
  };
  auto leaving = [&](uint64_t g) {
    const bool row = case_down ? rw(g) < v.H : plus(rw(g), ey) >= 0;
    const bool col = negative_x ? plus(c(g), ex) >= 0 : c(g) < v.W;
    return row || col;
  };
  uint64_t g = 0;
  auto mark = [&](DiagonalGroup k) { kind.push_back(k), ++g; };
  if (!clamp_edge) {
    while (g < G && lead_rows(g)) mark(DiagonalGroup::Zero);
    while (g < G && lead_cols(g)) mark(DiagonalGroup::Zero);
    if (negative_x) {
      if (g < G && entering(g)) mark(DiagonalGroup::Edge);
    } else {
      while (g < G && entering(g)) mark(DiagonalGroup::Edge);
    }
  } else {
    while (g < G && entering(g)) mark(DiagonalGroup::Edge);
  }
  while (g < G && interior(g)) mark(DiagonalGroup::Interior);
  if (!clamp_edge) {
    if (negative_x) {
      if (g < G && leaving(g)) mark(DiagonalGroup::Edge);
    } else {
      while (g < G && leaving(g)) mark(DiagonalGroup::Edge);
    }
    while (g < G) mark(DiagonalGroup::Zero);
  } else {
    while (g < G) mark(DiagonalGroup::Edge);
  }
  return kind;
}

// The 16 values of group g, in the layout's order (plain: pixel by pixel,
// R G B A each; planar: channel by channel, pixels 0-3 each). texel(x, y)
// gives a texel's bytes as a little-endian word; inv255 is the host block's.
inline void diagonal_group_values(const u8::ImageRecord& r, const DiagonalValues& v, bool clamp_edge, Layout layout,
                                  DiagonalGroup kind, uint64_t g, const std::function<uint32_t(int, int)>& texel,
                                  float inv255, float out[16]) {
  if (kind == DiagonalGroup::Zero) {
    for (int i = 0; i < 16; ++i) out[i] = 0.0f;
    return;
  }
  if (kind == DiagonalGroup::Edge) {
    float x[4], y[4];
    const int32_t m = wrap_add(v.n, static_cast<int32_t>(static_cast<uint32_t>(4 * g)));
    for (int j = 0; j < 4; ++j) {
      const float k = static_cast<float>(wrap_add(m, j));
      x[j] = nan_add(v.s[0], nan_mul(v.step[0], k));  // the product rounded, then the sum
      y[j] = nan_add(v.s[1], nan_mul(v.step[1], k));
    }
    const QuadLinearRead q = linear_quad(r, clamp_edge ? 18 : 17, x, y, QuadFloor::Exact);
    linear_quad_result(q, layout, texel, out, inv255, from_bits(0x3B808081u));
    return;
  }
  const float K = from_bits(0x3B808081u);
  const int32_t cg = wrap_add(v.c0, wrap_mul(wrap_mul(4, v.dx), static_cast<int32_t>(g)));
  const int32_t rg = wrap_add(v.r0, wrap_mul(wrap_mul(4, v.dy), static_cast<int32_t>(g)));
  for (int j = 0; j < 4; ++j) {
    const int32_t col = cg + j * v.dx, row = rg + j * v.dy;
    for (int ch = 0; ch < 4; ++ch) {
      auto a = [&](int32_t x, int32_t y) { return static_cast<float>(static_cast<uint8_t>(texel(x, y) >> (8 * ch))); };
      auto row_value = [&](int32_t y) {
        if (v.single_x) return a(col, y) * K;
        return lerp(a(col, y), a(col + 1, y), v.wx) * inv255;
      };
      float o = row_value(row);
      if (!v.single_y) o = lerp(o, row_value(row + 1), v.wy);
      out[layout == Layout::Planar ? 4 * ch + j : 4 * j + ch] = o;
    }
  }
}

}  // namespace linear_avx
}  // namespace model
