// Scalar model of the interior segment of a horizontal linear row read: the
// groups from a given first group along one row pair (y step 0, integral x
// step, both weights those of the run), which of them the loops take, and
// their values, pass by pass, in float32 with one rounding per operation.
//
// Values of one channel on the row of a pass (L, R the bytes of a pixel's
// left and right texel, T the one texel of a texel-centre x axis):
//   every step but +-1, x off centre:
//                                ((R - L) * wx + L) * 1/255  (bytes, scaled once)
//   step 1 or -1, x off centre:  (R' - L') * wx + L', texels converted first
//   x on a texel centre:         T * 1/255
// Bottom pass: (v - t) * wy + t into the top pass's t; a clamp bottom row
// outside the image: t - wy * t; a clamp top row outside: 0.0.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pixel/record.h"
#include "tests/model/model_quad_linear.h"
#include "tests/model/scalar.h"

namespace model {
// The SSE3/SSE41 design's model: its types are its own, even where the other
// design's model uses the same names, so one program can hold both.
inline namespace linear_sse {

struct HorizontalSegment {
  uint64_t gs, G;     // first group (interior), number of groups of the run
  int32_t cs, dx;     // left column of pixel 0 of group gs; the x step
  bool x_centre, y_centre;
  int32_t top, bottom;  // the run's two rows (bottom = top on a y centre)
  float wx, wy;
  bool transposed, clamp_edge;
  // Where each conversion takes 1/255 from: the host block's inv255 (this
  // value) in the loops that blend bytes, for the first texel of each pass
  // of the plain sliding window, and in every conversion of the SSE2 build;
  // the SSE4.1 build's other conversions use the literal.
  float block_inv255 = from_bits(0x3B808081u);
  bool sse2_build = false;
};

struct HorizontalSegmentResult {
  uint64_t ge = 0;       // first group the last pass did not take
  uint64_t stored_end = 0;  // groups gs .. stored_end - 1 are written
  std::vector<std::array<float, 16>> groups;  // [g - gs][4 * pixel + channel]
};

// texel(column, row) gives the four bytes R, G, B, A of a texel inside.
using TexelFn = std::function<std::array<uint8_t, 4>(int32_t, int32_t)>;

inline HorizontalSegmentResult horizontal_segment(const HorizontalSegment& s, int32_t width, int32_t height,
                                                  const TexelFn& texel) {
  const float inv255 = from_bits(0x3B808081u);
  const int64_t W = width, dx = s.dx, e = s.x_centre ? 0 : 1;
  const bool sliding = dx == 1 || dx == -1;
  auto col = [&](uint64_t g, int p) { return int64_t(s.cs) + 4 * dx * int64_t(g - s.gs) + p * dx; };
  auto interior = [&](uint64_t g) {
    const int64_t c = col(g, 0);
    return dx > 0 ? c + 3 * dx + e < W : c + 3 * dx >= 0;
  };
  // Groups the loop takes from gs: consecutive interior groups; the
  // transposed sliding window also finishes an overhang group (pixel 3's
  // far texel one column beyond the far edge): forward whenever the
  // segment reaches it, backward only where its two-group steps end on it.
  uint64_t loop_end = s.gs + 1;
  if (sliding && s.transposed && !s.x_centre) {
    if (dx > 0) {
      while (loop_end < s.G && col(loop_end, 0) + 4 <= W) ++loop_end;
    } else {
      uint64_t h = s.gs;
      while (h + 2 < s.G && col(h, 0) - 10 >= 0) h += 2;
      loop_end = (h + 1 < s.G && col(h, 0) - 7 >= 0) ? h + 2 : h + 1;
    }
  } else {
    while (loop_end < s.G && interior(loop_end)) ++loop_end;
  }
  uint64_t interior_end = s.gs + 1;
  while (interior_end < s.G && interior(interior_end)) ++interior_end;

  // One channel of pixel p of group g on row r.
  auto value = [&](uint64_t g, int p, int ch, int32_t r) -> float {
    const int64_t left = col(g, p);
    auto byte = [&](int64_t c) -> float {
      if (c < 0 || c >= W) {  // the overhang texel's stand-in
        if (!s.clamp_edge) return 0.0f;
        c = c < 0 ? 0 : W - 1;
      }
      return static_cast<float>(texel(static_cast<int32_t>(c), r)[ch]);
    };
    const float conv = s.sse2_build ? s.block_inv255 : inv255;
    if (s.x_centre) return byte(left) * conv;
    const float L = byte(left), R = byte(left + 1);
    if (sliding) {
      // The plain form carries pixel 0's far-side texel of the first group
      // (forward its left, backward its right texel), converted by the block.
      const bool carried = !s.transposed && g == s.gs && p == 0;
      const float Ls = carried && dx > 0 ? s.block_inv255 : conv, Rs = carried && dx < 0 ? s.block_inv255 : conv;
      return lerp(L * Ls, R * Rs, s.wx);
    }
    return lerp(L, R, s.wx) * s.block_inv255;
  };

  HorizontalSegmentResult res;
  auto ensure = [&](uint64_t end) {
    if (end > res.stored_end) {
      res.groups.resize(end - s.gs, std::array<float, 16>{});
      res.stored_end = end;
    }
  };
  res.stored_end = s.gs;
  const bool inside_top = s.top >= 0 && s.top < height, inside_bottom = s.bottom >= 0 && s.bottom < height;
  int32_t top = s.top;
  bool two_rows = !s.y_centre;
  if (s.clamp_edge) {
    if (top < 0) top = 0, two_rows = false;
    else if (top >= height - 1) top = height - 1, two_rows = false;
  }
  if (s.clamp_edge || inside_top) {
    ensure(loop_end);
    for (uint64_t g = s.gs; g < loop_end; ++g)
      for (int p = 0; p < 4; ++p)
        for (int ch = 0; ch < 4; ++ch) res.groups[g - s.gs][4 * p + ch] = value(g, p, ch, top);
    res.ge = loop_end;
  } else {
    // 0.0 on the groups from gs while the group's far footprint column
    // stays within one column of the far edge (forward) or its near one
    // within two columns left of column 0 (backward).
    uint64_t g = s.gs + 1;
    while (g < s.G && (dx > 0 ? col(g, 3) + e <= W : col(g, 3) >= -2)) ++g;
    ensure(g);
    res.ge = g;
  }
  if (!two_rows) return res;
  if (s.clamp_edge || inside_bottom) {
    ensure(loop_end);
    for (uint64_t g = s.gs; g < loop_end; ++g)
      for (int p = 0; p < 4; ++p)
        for (int ch = 0; ch < 4; ++ch) {
          float& t = res.groups[g - s.gs][4 * p + ch];
          t = lerp(t, value(g, p, ch, s.clamp_edge ? top + 1 : s.bottom), s.wy);
        }
    res.ge = loop_end;
  } else {
    for (uint64_t g = s.gs; g < interior_end; ++g)
      for (float& t : res.groups[g - s.gs]) {
        const float prod = s.wy * t;
        t = t - prod;
      }
    res.ge = interior_end;
  }
  return res;
}

// ---- a horizontal run end to end ------------------------------------------------
// A run that the set-up sends to the horizontal runs (y step 0, integral
// non-zero x step, both fractions below the bound): every group's 16
// values, [4 * pixel + channel]. The cut of the groups uses the closed
// forms of the stretch bounds (exact integers; a backward run is the
// forward one seen in the mirror c -> W - 1 - c).
struct HorizontalRun {
  bool wholly_border = false;  // clamp: the run set-up stored zero groups
  std::vector<std::array<float, 16>> groups;
};

inline int64_t ceil_div(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// sampler 17 (clamp) or 18 (clamp_edge); n, count, start (x0, y0), the x step.
inline HorizontalRun horizontal_run(const u8::ImageRecord& rec, int sampler, int32_t n, uint64_t count, float x0,
                                    float y0, int32_t dx, bool transposed, QuadFloor floor_kind,
                                    const std::function<std::array<uint8_t, 4>(int32_t, int32_t)>& texel) {
  const bool edge = sampler == 18;
  const uint64_t G = (count + 3) >> 2;
  HorizontalRun res;
  res.groups.assign(G, std::array<float, 16>{});
  const float fdx = static_cast<float>(dx);
  const int32_t last = static_cast<int32_t>(static_cast<uint32_t>(n) + static_cast<uint32_t>(count) - 1u);
  if (!edge) {
    // Whole-run border test on x and y (lanes 2 and 3 of start and step are 0).
    const float fx = fdx * static_cast<float>(n) + x0, lx = fdx * static_cast<float>(last) + x0;
    const float hi = fx > lx ? fx : lx, lo = fx < lx ? fx : lx;
    const bool border = hi <= -0.5f || rec.sizeF[0] <= lo - 0.5f || y0 <= -0.5f || rec.sizeF[1] <= y0 - 0.5f;
    if (border) {
      res.wholly_border = true;
      return res;
    }
  } else {
    x0 = min_b(x0, 1073741824.0f);
    y0 = min_b(y0, 1073741824.0f);
  }
  const float ux = x0 + -0.5f, uy = y0 + -0.5f;
  const float fx = floor_f(ux), fy = floor_f(uy);
  const bool x_centre = ux == fx, y_centre = uy == fy;
  const int32_t W = rec.maxIndex[0] + 1, e = x_centre ? 0 : 1;
  const int32_t c0 = static_cast<int32_t>(static_cast<uint32_t>(dx) * static_cast<uint32_t>(n) +
                                          static_cast<uint32_t>(round_i(fx)));
  const int32_t top = round_i(fy), bottom = y_centre ? top : top + 1;

  // Mirrored view of a backward run: column c -> W - 1 - c.
  const int64_t mc0 = dx > 0 ? c0 : int64_t(W) - 1 - c0 - e, mdx = dx > 0 ? dx : -dx;
  auto mcol = [&](uint64_t g) { return mc0 + 4 * mdx * int64_t(g); };
  const uint64_t gz = static_cast<uint64_t>(std::min<int64_t>(
      int64_t(G), std::max<int64_t>(0, ceil_div(-(mc0 + 3 * mdx + e), 4 * mdx))));
  const bool entering = gz < G && mcol(gz) < 0;
  const uint64_t gs = entering ? gz + 1 : gz;

  auto pixel_x = [&](uint64_t g, int j) {
    const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(n) + 4u * static_cast<uint32_t>(g) + j);
    return fdx * static_cast<float>(k) + x0;
  };
  auto word = [&](int i, int j) {
    const auto b = texel(i, j);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  };
  auto edge_group = [&](uint64_t g) {
    float xs[4], ys[4] = {y0, y0, y0, y0}, out[16];
    for (int j = 0; j < 4; ++j) xs[j] = pixel_x(g, j);
    const QuadLinearRead q = linear_quad(rec, sampler, xs, ys, floor_kind);
    linear_quad_result(q, transposed ? Layout::Planar : Layout::Pixel, word, out);
    for (int p = 0; p < 4; ++p)
      for (int c = 0; c < 4; ++c) res.groups[g][4 * p + c] = out[transposed ? 4 * c + p : 4 * p + c];
  };
  auto beyond = [&](uint64_t a, uint64_t end) {
    if (a >= end) return;
    std::array<float, 16> v{};
    if (edge) {
      const float c[4] = {pixel_x(a, 0), y0, 0.0f, 0.0f};
      const Rgba p = read_2d_linear(rec, 18, c, [&](int32_t i, int32_t j, int32_t) { return texel(i, j); });
      for (int k = 0; k < 16; ++k) v[k] = p.v[k % 4];
    }
    for (uint64_t g = a; g < end; ++g) res.groups[g] = v;
  };

  beyond(0, gz);
  if (entering) edge_group(gz);
  if (gs >= G) return res;
  uint64_t ge = gs;
  if (mcol(gs) + 3 * mdx + e < W) {
    HorizontalSegment s{gs, G, static_cast<int32_t>(c0 + 4 * int64_t(dx) * int64_t(gs)), dx, x_centre, y_centre,
                        top, bottom, ux - fx, uy - fy, transposed, edge};
    const HorizontalSegmentResult seg = horizontal_segment(s, W, rec.maxIndex[1] + 1, texel);
    for (uint64_t g = gs; g < seg.stored_end; ++g) res.groups[g] = seg.groups[g - gs];
    ge = seg.ge;
  }
  const bool leaving = ge < G && mcol(ge) < W;
  if (leaving) edge_group(ge);
  beyond(leaving ? ge + 1 : ge, G);
  return res;
}

}  // namespace linear_sse
}  // namespace model
