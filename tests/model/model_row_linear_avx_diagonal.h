// Scalar model of the AVX build's unnormalized linear row reads on a
// diagonal run: both axes constant-weight (integral steps whose start
// fraction holds over the run) and a y step other than 0. Written from the
// stated rules in float32, one rounding per operation, sharing nothing with
// the library:
//   - the run values the path takes (first column and row, weights, centre
//     flags), from the start as the row read forms them;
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
#include "tests/model/model_rows.h"
#include "tests/model/scalar.h"

namespace model {

inline int32_t wrap_add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The run as the diagonal path sees it.
struct DiagonalValues {
  bool diagonal = false;  // both axes constant-weight and dy != 0
  uint64_t groups = 0;
  int32_t n = 0, dx = 0, dy = 0, c0 = 0, r0 = 0;
  float wx = 0, wy = 0;
  bool single_x = false, single_y = false;
  int32_t W = 0, H = 0;
  float s[4] = {0, 0, 0, 0};  // the start the path uses (clamp_edge: at most 2^30)
  float step[4] = {0, 0, 0, 0};
};

// clamp: the whole-run border test of the row read zero-fills the run
// before any path is chosen; the diagonal path never sees such a run.
inline bool whole_run_border(const u8::ImageRecord& r, int32_t n, uint64_t count, const float start[4],
                             const float step[4]) {
  const int32_t L = wrap_add32(wrap_add32(n, static_cast<int32_t>(static_cast<uint32_t>(count))), -1);
  for (int k = 0; k < 4; ++k) {
    const float first = x86_add(x86_mul(static_cast<float>(n), step[k]), start[k]);
    const float last = x86_add(x86_mul(static_cast<float>(L), step[k]), start[k]);
    const float hi = first > last ? first : last, lo = first < last ? first : last;
    if (hi <= -0.5f || r.sizeF[k] <= lo - 0.5f) return true;
  }
  return false;
}

inline DiagonalValues diagonal_values(const u8::ImageRecord& r, bool clamp_edge, int32_t n, uint64_t count,
                                      const float start[4], const float step[4]) {
  DiagonalValues v;
  v.groups = (count + 3) >> 2;
  v.n = n;
  const int32_t L = wrap_add32(wrap_add32(n, static_cast<int32_t>(static_cast<uint32_t>(count))), -1);
  for (int k = 0; k < 4; ++k) {
    v.s[k] = clamp_edge ? min_b(start[k], 1073741824.0f) : start[k];
    v.step[k] = step[k];
  }
  const float bound = 1.0f - abs_f(static_cast<float>(L) * from_bits(0x34000000u));
  bool constant[2];
  int32_t i0[2];
  bool single[2];
  float w[2];
  for (int a = 0; a < 2; ++a) {
    const bool integral = static_cast<float>(round_i(step[a])) == step[a];
    const float u = v.s[a] - 0.5f;
    const float frac = u - floor_f(u);
    constant[a] = integral && frac < bound;
    const float f = floor_f(u);
    i0[a] = round_i(f);
    single[a] = f == u;
    w[a] = u - f;
  }
  v.dx = round_i(step[0]);
  v.dy = round_i(step[1]);
  v.diagonal = constant[0] && constant[1] && step[1] != 0.0f;
  v.c0 = wrap_add32(wrap_mul32(v.dx, n), i0[0]);
  v.r0 = wrap_add32(wrap_mul32(v.dy, n), i0[1]);
  v.wx = w[0];
  v.wy = w[1];
  v.single_x = single[0];
  v.single_y = single[1];
  v.W = wrap_add32(r.maxIndex[0], 1);
  v.H = wrap_add32(r.maxIndex[1], 1);
  return v;
}

enum class DiagonalGroup { Zero, Edge, Interior };

// The stage of every group, in group order.
inline std::vector<DiagonalGroup> diagonal_groups(const DiagonalValues& v, bool clamp_edge) {
  const uint64_t G = v.groups;
  std::vector<DiagonalGroup> kind;
  const int32_t ex = v.single_x ? 0 : 1, ey = v.single_y ? 0 : 1;
  const bool case_down = v.dy > 0;  // sign cases 0 and 1
  const bool negative_x = v.dx < 0;  // sign cases 1 and 3
  auto c = [&](uint64_t g) { return wrap_add32(v.c0, wrap_mul32(wrap_mul32(4, v.dx), static_cast<int32_t>(g))); };
  auto rw = [&](uint64_t g) { return wrap_add32(v.r0, wrap_mul32(wrap_mul32(4, v.dy), static_cast<int32_t>(g))); };
  auto plus = [](int32_t a, int32_t b, int32_t e = 0) { return wrap_add32(wrap_add32(a, b), e); };
  const int32_t dx3 = wrap_mul32(3, v.dx), dy3 = wrap_mul32(3, v.dy);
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
    const int32_t m = wrap_add32(v.n, static_cast<int32_t>(static_cast<uint32_t>(4 * g)));
    for (int j = 0; j < 4; ++j) {
      const float k = static_cast<float>(wrap_add32(m, j));
      x[j] = x86_add(v.s[0], x86_mul(v.step[0], k));
      y[j] = x86_add(v.s[1], x86_mul(v.step[1], k));
    }
    const QuadLinearRead q = linear_quad(r, clamp_edge ? 18 : 17, x, y, QuadFloor::Exact);
    linear_quad_result(q, layout, texel, out, inv255, from_bits(0x3B808081u));
    return;
  }
  const float K = from_bits(0x3B808081u);
  const int32_t cg = wrap_add32(v.c0, wrap_mul32(wrap_mul32(4, v.dx), static_cast<int32_t>(g)));
  const int32_t rg = wrap_add32(v.r0, wrap_mul32(wrap_mul32(4, v.dy), static_cast<int32_t>(g)));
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

}  // namespace model
