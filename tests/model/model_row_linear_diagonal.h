// Scalar model of the diagonal runs of the unnormalized linear row reads
// (samplers 17 clamp and 18 clamp_edge, SSE builds), the diagonal path of
// model_row_linear.h: from the set-up's run values, the cut of the groups
// into zero groups, edge groups and one interior segment by the group
// tests of each sign case, and the value of every group:
//
//   zero group: 0.0 in every channel;
//   edge group: the four-pixel read (model_quad_linear.h) at the pixel
//     indices float(n + 4g + j), x = step.x * k + s.x (product rounded,
//     then the sum), y likewise;
//   interior group, pixel p at column c_g + p dx, row r_g + p dy:
//     texel-pair form (x off the centres): top = ((R - L) wx + L) inv255,
//       L, R the bytes of the column and the next one, inv255 the block's;
//     single-texel form (x on a centre): top = T scale (scale: 1/255 in the
//       SSE4.1 build, the block's inv255 in the SSE2 build);
//     off the y centres the same one row lower gives b, and the result is
//     (b - top) wy + top; on the y centre the result is top.
//
// Group columns and rows are exact (64-bit) integers here; 32-bit
// arithmetic that wraps gives the same for every run within the callers'
// limits.
//
// The scales are the context's: the block's inv255 for the texel-pair form
// (and the four-pixel read's pair span), the build's conversion scale for
// the single-texel form (1/255 in the SSE4.1 build, the block's inv255 in
// the SSE2 build).
#pragma once

#include <cstdint>
#include <vector>

#include "pixel/record.h"
#include "tests/model/model_quad_linear.h"
#include "tests/model/model_row_linear.h"
#include "tests/model/model_rows.h"
#include "tests/model/scalar.h"

namespace model {
// The SSE3/SSE41 design's model: its types are its own, even where the other
// design's model uses the same names, so one program can hold both.
inline namespace linear_sse {

// The cut: steps 1 to 6 of the sign case, each test as the group tests
// above write it.
inline std::vector<DiagonalGroup> diagonal_cut(const LinearRowRun& run) {
  const bool clamp = sampler_mode(run.sampler) == kClamp;
  const int sign = run.sign_case;
  const int64_t dx = run.int_dx, dy = run.int_dy, xn = run.x_centre ? 0 : 1, yn = run.y_centre ? 0 : 1;
  const int64_t W = run.W, H = run.H;
  auto row_beyond = [&](int64_t c, int64_t r) {
    (void)c;
    return sign < 2 ? r + 3 * dy + yn < 0 : r + 3 * dy >= H;
  };
  auto column_beyond = [&](int64_t c, int64_t r) {
    (void)r;
    return sign % 2 == 0 ? c + 3 * dx + xn < 0 : c + 3 * dx >= W;
  };
  auto near_test = [&](int64_t c, int64_t r) {
    switch (sign) {
      case 0: return c >= 0 && r >= 0;
      case 1: return c + xn < W && r >= 0;
      case 2: return c >= 0 && r + yn < H;
      default: return c + xn < W && r + yn < H;
    }
  };
  auto far_test = [&](int64_t c, int64_t r) {
    switch (sign) {
      case 0: return c + 3 * dx + xn < W && r + 3 * dy + yn < H;
      case 1: return c + 3 * dx >= 0 && r + 3 * dy + yn < H;
      case 2: return c + 3 * dx + xn < W && r + 3 * dy >= 0;
      default: return c + 3 * dx >= 0 && r + 3 * dy >= 0;
    }
  };
  auto corner_test = [&](int64_t c, int64_t r) {
    switch (sign) {
      case 0: return r >= H && c >= W;
      case 1: return r >= H && c + xn < 0;
      case 2: return r + yn < 0 && c >= W;
      default: return r + yn < 0 && c + xn < 0;
    }
  };
  const uint64_t G = run.G;
  std::vector<DiagonalGroup> out;
  uint64_t g = 0;
  auto c_of = [&] { return int64_t{run.c0} + 4 * dx * static_cast<int64_t>(g); };
  auto r_of = [&] { return int64_t{run.r0} + 4 * dy * static_cast<int64_t>(g); };
  auto take = [&](DiagonalGroup k) {
    out.push_back(k);
    ++g;
  };
  const bool once = clamp && run.int_dx < 0;  // steps 3 and 5 take at most one group
  if (clamp) {
    while (g < G && row_beyond(c_of(), r_of())) take(DiagonalGroup::Zero);
    while (g < G && column_beyond(c_of(), r_of())) take(DiagonalGroup::Zero);
  }
  if (once) {
    if (g < G && !near_test(c_of(), r_of())) take(DiagonalGroup::Edge);
  } else {
    while (g < G && !near_test(c_of(), r_of())) take(DiagonalGroup::Edge);
  }
  if (g < G && far_test(c_of(), r_of())) {
    take(DiagonalGroup::Interior);
    while (g < G && far_test(c_of(), r_of())) take(DiagonalGroup::Interior);
  }
  if (clamp) {
    if (once) {
      if (g < G && !corner_test(c_of(), r_of())) take(DiagonalGroup::Edge);
    } else {
      while (g < G && !corner_test(c_of(), r_of())) take(DiagonalGroup::Edge);
    }
    while (g < G) take(DiagonalGroup::Zero);
  } else {
    while (g < G) take(DiagonalGroup::Edge);
  }
  return out;
}

// Every group of a diagonal run into `out` (16 floats a group).
inline void model_diagonal(const LinearRowContext& c, const LinearRowRun& run, LinearRowOut& out) {
  const float inv = c.block_inv255, scale = c.scale();
  const std::vector<DiagonalGroup> cut = diagonal_cut(run);
  for (uint64_t g = 0; g < cut.size(); ++g) {
    if (cut[g] == DiagonalGroup::Zero) {
      model_zero_groups(out, g, g + 1);
      continue;
    }
    if (cut[g] == DiagonalGroup::Edge) {
      float xs[4], ys[4];
      for (int j = 0; j < 4; ++j) {
        const float k = static_cast<float>(wrap_add(run.n, static_cast<int32_t>(4u * static_cast<uint32_t>(g) + j)));
        xs[j] = x86_add(x86_mul(run.step[0], k), run.s[0]);
        ys[j] = x86_add(x86_mul(run.step[1], k), run.s[1]);
      }
      model_edge_group(c, run.sampler, out, g, xs, ys);
      continue;
    }
    for (int p = 0; p < 4; ++p) {
      const int64_t col = int64_t{run.c0} + 4 * int64_t{run.int_dx} * static_cast<int64_t>(g) + p * int64_t{run.int_dx};
      const int64_t row = int64_t{run.r0} + 4 * int64_t{run.int_dy} * static_cast<int64_t>(g) + p * int64_t{run.int_dy};
      auto byte = [&](int64_t x, int64_t y, int ch) {
        return static_cast<float>(static_cast<uint8_t>(c.texel(static_cast<int>(x), static_cast<int>(y)) >> (8 * ch)));
      };
      auto row_value = [&](int64_t y, int ch) {
        if (run.x_centre) return byte(col, y, ch) * scale;
        const float L = byte(col, y, ch), R = byte(col + 1, y, ch);
        return ((R - L) * run.wx + L) * inv;
      };
      float rgba[4];
      for (int ch = 0; ch < 4; ++ch) {
        const float t = row_value(row, ch);
        rgba[ch] = run.y_centre ? t : (row_value(row + 1, ch) - t) * run.wy + t;
      }
      store_pixel(out, g, p, c.layout, rgba);
    }
  }
}

}  // namespace linear_sse
}  // namespace model
