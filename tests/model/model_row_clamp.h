// Scalar model of the nearest clamp row reads (samplers 1 and 9): the choice
// between the whole-row border, the unit-step row and the general path, made
// once per call, and what every group of the run then holds, step by step in
// float32, one rounding per operation. Each group records its kind and the
// texel (or border) of each of its four pixels; the values follow from the
// texels alone (quad_result of model_quad_nearest.h).
//
// Two forms of the unit-step row: the recomputing form (plain layout and
// every normalized member) forms x = dx * k + x0 for every group; the
// counting form (transposed unnormalized members) carries x by adding 4.0
// and counts its interior groups once.
//
// One rule beyond the path choice: a unit-step row
// is taken only while every pixel index n + i of the run (the pixels past the
// count included) lies within +-2^24, where k is exact. Beyond that the lanes
// of k repeat or skip, the interior loads stop matching the pixels they
// stand for and would run past the row (or before it), so the run goes
// through the general path instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/model/model_quad_nearest.h"
#include "tests/model/model_rows.h"  // row_groups
#include "tests/model/scalar.h"

namespace model {

enum class RowPath { WholeRowBorder, UnitStep, General };
enum class GroupKind : char { Zero = 'Z', Edge = 'E', Interior = 'I', General = 'G' };

struct RowCall {
  int sampler;  // 1 or 9
  int32_t n;
  uint64_t count;
  float x0, y0, dx, dy;
};

struct ClampGroup {
  GroupKind kind = GroupKind::Zero;
  // The coordinates a four-pixel read is given (edge groups: the group's x
  // and y0 in every lane; general groups: dx * k + x0, dy * k + y0 unscaled).
  float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
  // Interior groups: the texel of pixel 0; pixel q reads column + q.
  int32_t column = 0, row = 0;
  QuadRead quad;  // the pixel of every lane (all border for a zero group)
};

struct RowRun {
  RowPath path = RowPath::General;
  std::vector<ClampGroup> groups;
  std::string kinds() const {
    std::string s;
    for (const ClampGroup& g : groups) s += static_cast<char>(g.kind);
    return s;
  }
};

// How the build forms floor(x0) for the fraction test: the rounding
// instruction (SSE4.1, AVX), or from a truncation in the SSE2 build:
// f = float(trunc(x0)); floor = float(-1 or 0) + f, -1 when x0 < f. The two
// agree for |x0| < 2^31; beyond, the truncation's INT32_MIN gives -2^31.
enum class FloorForm { Rounding, Truncation };

inline float fraction_floor(float x0, FloorForm form) {
  if (form == FloorForm::Rounding) return floor_f(x0);
  const float f = static_cast<float>(trunc_i(x0));
  return (x0 < f ? -1.0f : 0.0f) + f;
}

// The fraction test: thr = 1.0 + |float(c1)| x -2^-23 with c1 = low 32 bits
// of count, minus 1; passes when frac < thr or frac is NaN.
inline bool fraction_test(uint64_t count, float x0, FloorForm form) {
  const int32_t c1 = static_cast<int32_t>(static_cast<uint32_t>(count) - 1u);
  const float a = abs_f(static_cast<float>(c1));
  const float t = a * from_bits(0xB4000000u);
  const float thr = 1.0f + t;
  const float frac = x0 - fraction_floor(x0, form);
  return !(frac >= thr);
}

// Every n + i, i < 4G, within +-2^24.
inline bool exact_indices(int32_t n, uint64_t groups) {
  const int64_t lim = int64_t(1) << 24;
  if (n < -lim || n > lim) return false;
  return groups <= static_cast<uint64_t>(lim - n + 1) / 4;
}

inline RowPath row_path(const RowCall& c, float height, FloorForm form) {
  const bool Z = c.dy == 0.0f;
  const bool U = c.dx == 1.0f;
  if (!(Z && U && fraction_test(c.count, c.x0, form))) return RowPath::General;
  if (c.y0 < 0.0f || c.y0 != c.y0) return RowPath::WholeRowBorder;
  if (!(height > c.y0)) return RowPath::WholeRowBorder;
  if (!exact_indices(c.n, row_groups(c.count))) return RowPath::General;
  return RowPath::UnitStep;
}

namespace row_detail {

inline void first_k(int32_t n, float k[4]) {
  for (int j = 0; j < 4; ++j) k[j] = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(n) + j));
}
inline void step_k(float k[4]) {
  for (int j = 0; j < 4; ++j) k[j] = k[j] + 4.0f;
}
inline void position(const float k[4], float d, float s0, float out[4]) {
  for (int j = 0; j < 4; ++j) {
    const float p = d * k[j];
    out[j] = p + s0;
  }
}

inline ClampGroup zero_group() {
  ClampGroup g;
  g.kind = GroupKind::Zero;
  for (Read& p : g.quad.pixel) p.border = true;
  g.quad.fetch = Fetch::BorderGather;
  return g;
}

inline ClampGroup quad_group(GroupKind kind, int sampler, const float x[4], const float y[4], const float size[4]) {
  ClampGroup g;
  g.kind = kind;
  for (int j = 0; j < 4; ++j) {
    g.x[j] = x[j];
    g.y[j] = y[j];
  }
  g.quad = nearest_quad(sampler, x, y, size);
  return g;
}

inline ClampGroup interior_group(int32_t column, int32_t row) {
  ClampGroup g;
  g.kind = GroupKind::Interior;
  g.column = column;
  g.row = row;
  for (int q = 0; q < 4; ++q) {
    g.quad.pixel[q].x = column + q;
    g.quad.pixel[q].y = row;
  }
  g.quad.fetch = Fetch::Span;
  return g;
}

inline bool any_of(const bool m[4]) { return m[0] || m[1] || m[2] || m[3]; }
inline bool all_of(const bool m[4]) { return m[0] && m[1] && m[2] && m[3]; }

}  // namespace row_detail

// The whole run: path and every group, in order.
inline RowRun row_clamp(const RowCall& c, const float size[4], FloorForm form, bool counting_form) {
  using namespace row_detail;
  RowRun run;
  run.path = row_path(c, size[1], form);
  const uint64_t G = row_groups(c.count);
  const bool norm = (c.sampler >> 3) & 1;
  const float Sx = size[0];
  float k[4];
  first_k(c.n, k);
  auto push = [&](const ClampGroup& g) { run.groups.push_back(g); };

  if (run.path == RowPath::WholeRowBorder) {
    for (uint64_t g = 0; g < G; ++g) push(zero_group());
    return run;
  }
  if (run.path == RowPath::General) {
    for (uint64_t g = 0; g < G; ++g) {
      float x[4], y[4];
      position(k, c.dx, c.x0, x);
      position(k, c.dy, c.y0, y);
      push(quad_group(GroupKind::General, c.sampler, x, y, size));
      step_k(k);
    }
    return run;
  }

  const float y0b[4] = {c.y0, c.y0, c.y0, c.y0};
  const int32_t row = trunc_i(c.y0);
  uint64_t g = 0;
  float x[4];
  auto lanes_ge0 = [&](bool m[4]) {
    for (int j = 0; j < 4; ++j) m[j] = 0.0f <= x[j];
  };
  auto lanes_inside_right = [&](bool m[4]) {
    for (int j = 0; j < 4; ++j) m[j] = norm ? x[j] * Sx < Sx : x[j] < Sx;
  };
  bool ge0[4], inside[4];

  if (!counting_form) {
    auto next = [&] {
      ++g;
      step_k(k);
      position(k, c.dx, c.x0, x);
    };
    position(k, c.dx, c.x0, x);
    for (lanes_ge0(ge0); g < G && !any_of(ge0); lanes_ge0(ge0)) {
      push(zero_group());
      next();
    }
    bool L[4] = {true, true, true, true};
    if (g < G && !all_of(ge0)) {
      push(quad_group(GroupKind::Edge, c.sampler, x, y0b, size));
      next();
      lanes_ge0(L);
    }
    bool M[4];
    lanes_inside_right(inside);
    for (int j = 0; j < 4; ++j) M[j] = L[j] && inside[j];
    if (g < G && all_of(M)) {
      const int32_t column = trunc_i(x[0]);
      for (int32_t j = 0;; ++j) {
        push(interior_group(column + 4 * j, row));
        next();
        lanes_inside_right(M);
        if (g == G || !all_of(M)) break;
      }
    }
    if (g < G && any_of(M)) {
      push(quad_group(GroupKind::Edge, c.sampler, x, y0b, size));
      ++g;
    }
  } else {
    auto next = [&] {
      ++g;
      for (float& v : x) v = v + 4.0f;
    };
    for (int j = 0; j < 4; ++j) x[j] = c.x0 + k[j];
    for (lanes_ge0(ge0); g < G && !any_of(ge0); lanes_ge0(ge0)) {
      push(zero_group());
      next();
    }
    if (g < G && !all_of(ge0)) {
      push(quad_group(GroupKind::Edge, c.sampler, x, y0b, size));
      next();
    }
    const int32_t column = trunc_i(x[0]);
    float mn = x[0];
    for (int j = 1; j < 4; ++j) mn = x[j] < mn ? x[j] : mn;
    const float d = ((Sx + 0.5f) - mn) * 0.25f;
    const int32_t m0 = trunc_i(d);
    const float mf = static_cast<float>(m0);
    const int32_t m = mf > 0.0f ? trunc_i(mf) : 0;
    int32_t left = static_cast<int32_t>(static_cast<uint32_t>(G) - static_cast<uint32_t>(g));
    if (left < 0) left = 0;
    bool R[4] = {false, false, false, false};
    int32_t interior = left;
    if (left > m) {
      interior = m;
      const float grow = static_cast<float>(m) * 4.0f;
      for (float& v : x) v = v + grow;
      lanes_inside_right(R);
    }
    for (int32_t j = 0; j < interior; ++j) {
      push(interior_group(column + 4 * j, row));
      ++g;
    }
    if (any_of(R) && g < G) {
      push(quad_group(GroupKind::Edge, c.sampler, x, y0b, size));
      ++g;
    }
  }
  for (; g < G; ++g) push(zero_group());
  return run;
}

}  // namespace model
