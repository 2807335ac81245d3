// Scalar model of the sloped runs of the unnormalized linear row reads
// (samplers 17 clamp and 18 clamp_edge, SSE builds): the run values a
// sloped run starts from, the cut of its groups into zero groups, edge
// groups and one interior segment by the stated group tests of each sign
// case, and the value of every group:
//
//   zero group: 0.0 in every channel;
//   edge group: the four-pixel read (model_quad_linear.h) at the pixel
//     indices float(n + 4g + j), x = step.x * k + start.x (product rounded,
//     then the sum), y likewise;
//   interior group, pixel p at column c_g + p dx, row r_g + p dy:
//     texel-pair form (x off the centres): top = ((R - L) wx + L) inv255,
//       L, R the bytes of the column and the next one, inv255 the block's;
//     single-texel form (x on a centre): top = T scale (scale: 1/255 in the
//       SSE4.1 build, the block's inv255 in the SSE2 build);
//     off the y centres the same one row lower gives b, and the result is
//     (b - top) wy + top; on the y centre the result is top.
//
// Group columns and rows are exact (64-bit) integers here; the rules state
// them in wrapping 32-bit arithmetic, which is the same for every run
// within the callers' limits.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pixel/record.h"
#include "tests/model/model_quad_linear.h"
#include "tests/model/model_rows.h"
#include "tests/model/scalar.h"

namespace model {

struct SlopedCall {
  int sampler;  // 17 clamp, 18 clamp_edge
  int32_t n;
  uint64_t count;
  float start[2], step[2];
};

// The run values of the set-up, and whether the path choice makes this a
// sloped run at all (clamp: not wholly in the border; both axes
// constant-weight; dy not 0).
struct SlopedRunValues {
  bool sloped = false;
  uint64_t groups = 0;
  float s[2];          // the start after the start limit (clamp_edge)
  int32_t dx = 0, dy = 0;
  float wx = 0, wy = 0;
  bool x_centre = false, y_centre = false;
  int64_t c0 = 0, r0 = 0;
  int64_t W = 0, H = 0;
};

inline int32_t wrap_i32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

inline SlopedRunValues sloped_run_values(const u8::ImageRecord& r, const SlopedCall& c) {
  SlopedRunValues v;
  v.groups = row_groups(c.count);
  const bool edge = c.sampler == 18;
  const float limit = 1073741824.0f;  // 2^30
  for (int a = 0; a < 2; ++a) v.s[a] = edge ? min_b(c.start[a], limit) : c.start[a];
  const int32_t last = wrap_i32(int64_t{c.n} + static_cast<int64_t>(static_cast<uint32_t>(c.count)) - 1);
  if (!edge) {
    // The whole-run border test on x and y (lanes 2 and 3 of start and step
    // are 0.0 here and never fire it).
    const float kf = static_cast<float>(c.n), kl = static_cast<float>(last);
    for (int a = 0; a < 2; ++a) {
      const float first = kf * c.step[a] + c.start[a], lastp = kl * c.step[a] + c.start[a];
      const float hi = first > lastp ? first : lastp, lo = first < lastp ? first : lastp;
      if (hi <= -0.5f || r.sizeF[a] <= lo - 0.5f) return v;
    }
  }
  const float bound = 1.0f - abs_f(static_cast<float>(last) * 1.1920928955078125e-7f);  // 2^-23
  int32_t d[2];
  for (int a = 0; a < 2; ++a) {
    d[a] = round_i(c.step[a]);
    if (static_cast<float>(d[a]) != c.step[a]) return v;  // not integral
    const float h = v.s[a] - 0.5f;
    if (!(h - floor_f(h) < bound)) return v;  // fraction test
  }
  if (c.step[1] == 0.0f) return v;
  v.sloped = true;
  v.dx = d[0];
  v.dy = d[1];
  float w[2];
  bool centre[2];
  int32_t i0[2];
  for (int a = 0; a < 2; ++a) {
    const float u = v.s[a] + -0.5f, f = floor_f(u);
    w[a] = u - f;
    centre[a] = u == f;
    i0[a] = round_i(f);
  }
  v.wx = w[0];
  v.wy = w[1];
  v.x_centre = centre[0];
  v.y_centre = centre[1];
  v.c0 = wrap_i32(int64_t{v.dx} * c.n + i0[0]);
  v.r0 = wrap_i32(int64_t{v.dy} * c.n + i0[1]);
  v.W = int64_t{r.maxIndex[0]} + 1;
  v.H = int64_t{r.maxIndex[1]} + 1;
  return v;
}

enum class SlopedGroup { Zero, Edge, Interior };

// The stated cut: steps 1 to 6 of the sign case, the tests as tabled.
inline std::vector<SlopedGroup> sloped_cut(const SlopedRunValues& v, bool clamp) {
  const int sign = (v.dx < 0 ? 1 : 0) + (v.dy < 0 ? 2 : 0);
  const int64_t dx = v.dx, dy = v.dy, xn = v.x_centre ? 0 : 1, yn = v.y_centre ? 0 : 1, W = v.W, H = v.H;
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
  const uint64_t G = v.groups;
  std::vector<SlopedGroup> out;
  auto c_of = [&](uint64_t g) { return v.c0 + 4 * dx * static_cast<int64_t>(g); };
  auto r_of = [&](uint64_t g) { return v.r0 + 4 * dy * static_cast<int64_t>(g); };
  uint64_t g = 0;
  auto take = [&](SlopedGroup k) {
    out.push_back(k);
    ++g;
  };
  const bool once = clamp && v.dx < 0;  // steps 3 and 5 take at most one group
  if (clamp) {
    while (g < G && row_beyond(c_of(g), r_of(g))) take(SlopedGroup::Zero);
    while (g < G && column_beyond(c_of(g), r_of(g))) take(SlopedGroup::Zero);
  }
  if (once) {
    if (g < G && !near_test(c_of(g), r_of(g))) take(SlopedGroup::Edge);
  } else {
    while (g < G && !near_test(c_of(g), r_of(g))) take(SlopedGroup::Edge);
  }
  if (g < G && far_test(c_of(g), r_of(g))) {
    take(SlopedGroup::Interior);
    while (g < G && far_test(c_of(g), r_of(g))) take(SlopedGroup::Interior);
  }
  if (clamp) {
    if (once) {
      if (g < G && !corner_test(c_of(g), r_of(g))) take(SlopedGroup::Edge);
    } else {
      while (g < G && !corner_test(c_of(g), r_of(g))) take(SlopedGroup::Edge);
    }
    while (g < G) take(SlopedGroup::Zero);
  } else {
    while (g < G) take(SlopedGroup::Edge);
  }
  return out;
}

// Every group of a sloped run, 16 floats each in the layout's arrangement.
// texel(x, y): the texel's bytes as a little-endian word; block_inv255: the
// host block's inv255; trunc_floor: the SSE2 build (truncating floor in the
// four-pixel read, the block's inv255 as its single-texel scale).
inline std::vector<float> sloped_run_result(const u8::ImageRecord& r, const SlopedCall& c, const SlopedRunValues& v,
                                            Layout layout, bool trunc_floor,
                                            const std::function<uint32_t(int, int)>& texel, float block_inv255) {
  const bool clamp = c.sampler == 17;
  const float literal = from_bits(0x3B808081u);
  const float scale = trunc_floor ? block_inv255 : literal;
  const std::vector<SlopedGroup> cut = sloped_cut(v, clamp);
  std::vector<float> out(16 * cut.size(), 0.0f);
  for (uint64_t g = 0; g < cut.size(); ++g) {
    float* o = &out[16 * g];
    if (cut[g] == SlopedGroup::Zero) continue;
    if (cut[g] == SlopedGroup::Edge) {
      float xs[4], ys[4];
      for (int j = 0; j < 4; ++j) {
        const float k = static_cast<float>(wrap_i32(int64_t{c.n} + 4 * static_cast<int64_t>(g) + j));
        xs[j] = x86_add(x86_mul(c.step[0], k), v.s[0]);
        ys[j] = x86_add(x86_mul(c.step[1], k), v.s[1]);
      }
      const QuadLinearRead q = linear_quad(r, c.sampler, xs, ys, trunc_floor ? QuadFloor::Trunc : QuadFloor::Exact);
      linear_quad_result(q, layout, texel, o, block_inv255, scale);
      continue;
    }
    for (int p = 0; p < 4; ++p) {
      const int64_t col = v.c0 + 4 * int64_t{v.dx} * static_cast<int64_t>(g) + p * int64_t{v.dx};
      const int64_t row = v.r0 + 4 * int64_t{v.dy} * static_cast<int64_t>(g) + p * int64_t{v.dy};
      auto byte = [&](int64_t x, int64_t y, int ch) {
        return static_cast<float>(static_cast<uint8_t>(texel(static_cast<int>(x), static_cast<int>(y)) >> (8 * ch)));
      };
      auto row_value = [&](int64_t y, int ch) {
        if (v.x_centre) return byte(col, y, ch) * scale;
        const float L = byte(col, y, ch), R = byte(col + 1, y, ch);
        return ((R - L) * v.wx + L) * block_inv255;
      };
      for (int ch = 0; ch < 4; ++ch) {
        const float t = row_value(row, ch);
        const float value = v.y_centre ? t : (row_value(row + 1, ch) - t) * v.wy + t;
        o[layout == Layout::Planar ? 4 * ch + p : 4 * p + ch] = value;
      }
    }
  }
  return out;
}

}  // namespace model
