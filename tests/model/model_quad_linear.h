// Scalar model of the four-pixel 2D linear reads: per pixel the linear rule
// on x and y (model_linear.h's axis split, with the floor of the build),
// then the fetch plan of the four pixels together, which decides both what
// is loaded and, through the scaling order of its path, the last bits:
//
//   border gather, gather, contiguous span: every texel scaled first
//     (byte x 1/255, border texels 0.0), then x blended on both rows, then y;
//   pair span: x blended on the byte values, then x inv255, then y.
//
// An x (y) blend is skipped only when every pixel of the call is single on
// that axis; otherwise a single pixel blends its texel with itself.
//
// The blends follow the processor's NaN rule, operand order included: an
// operation with one NaN operand returns it made quiet, with two the left
// one (minuend, left factor, left summand); an invalid operation on other
// operands gives the default NaN 0xFFC00000. Written out here so that the
// model does not depend on the operand order its own compiler picks.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>

#include "pixel/record.h"
#include "tests/model/model_linear.h"
#include "tests/model/model_quad_nearest.h"  // Layout
#include "tests/model/scalar.h"

namespace model {

enum class QuadPath { BorderGather, Gather, ContiguousSpan, PairSpan };
inline const char* path_name(QuadPath p) {
  switch (p) {
    case QuadPath::BorderGather: return "border gather";
    case QuadPath::Gather: return "gather";
    case QuadPath::ContiguousSpan: return "contiguous span";
    case QuadPath::PairSpan: return "pair span";
  }
  return "?";
}

// The build's floor of the split: SSE2 truncates, the others round down.
enum class QuadFloor { Exact, Trunc };

struct QuadLinearRead {
  bool defined = true;  // false when some pixel is beyond the caller's limits
  QuadPath path = QuadPath::Gather;
  bool all_single_x = true, all_single_y = true;
  bool wrapped_rows = false;  // span rows: bottom row M rows back (row 0)
  LinearAxis x[4], y[4];
};

// sampler: a linear SamplerIndex (16-18, 24-28).
inline QuadLinearRead linear_quad(const u8::ImageRecord& r, int sampler, const float x[4], const float y[4],
                                  QuadFloor floor) {
  const int mode = sampler_mode(sampler);
  const bool norm = sampler_normalized(sampler);
  const bool trunc = floor == QuadFloor::Trunc;
  QuadLinearRead q;
  bool border = false;
  for (int k = 0; k < 4; ++k) {
    q.x[k] = linear_axis(x[k], r.sizeF[0], r.maxIndex[0], mode, norm, trunc);
    q.y[k] = linear_axis(y[k], r.sizeF[1], r.maxIndex[1], mode, norm, trunc);
    q.all_single_x = q.all_single_x && q.x[k].single;
    q.all_single_y = q.all_single_y && q.y[k].single;
    for (const LinearAxis* a : {&q.x[k], &q.y[k]}) {
      border = border || a->border0() || a->border1();
      const int32_t M = a == &q.x[k] ? r.maxIndex[0] : r.maxIndex[1];
      // clamp_none: every footprint texel inside; repeat modes: finite coordinates.
      if (mode == kClampNone && !(a->i0 >= 0 && a->i0 <= M && a->i1 >= 0 && a->i1 <= M)) q.defined = false;
    }
    if ((mode == kClampRepeat || mode == kClampMirroredRepeat) && !(std::isfinite(x[k]) && std::isfinite(y[k])))
      q.defined = false;
  }
  auto wrap_sub = [](int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); };
  bool shared = true, contiguous = true, pair = true;
  for (int k = 0; k < 4; ++k) {
    shared = shared && q.y[k].i0 == q.y[0].i0 && q.y[k].i1 == q.y[0].i1;
    contiguous = contiguous && wrap_sub(q.x[k].i0, k) == q.x[0].i0 && wrap_sub(q.x[k].i1, k) == q.x[0].i1;
    pair = pair && wrap_sub(q.x[k].i0, 2 * k) == q.x[0].i0 && wrap_sub(q.x[k].i1, 2 * k) == q.x[0].i1 &&
           wrap_sub(q.x[k].i1, 1) == q.x[k].i0;
  }
  if (mode == kClamp && border) q.path = QuadPath::BorderGather;
  else if (!shared) q.path = QuadPath::Gather;
  else if (contiguous) q.path = QuadPath::ContiguousSpan;
  else if (pair) q.path = QuadPath::PairSpan;
  else q.path = QuadPath::Gather;
  q.wrapped_rows = shared && q.y[0].i0 > q.y[0].i1;
  return q;
}

// ---- float32 operations with the x86 NaN outcome: the first NaN operand, quieted --
inline float quiet(float a) { return from_bits(bits(a) | 0x00400000u); }
inline float nan_add(float a, float b) { return std::isnan(a) ? quiet(a) : std::isnan(b) ? quiet(b) : a + b; }
inline float nan_sub(float a, float b) { return std::isnan(a) ? quiet(a) : std::isnan(b) ? quiet(b) : a - b; }
inline float nan_mul(float a, float b) { return std::isnan(a) ? quiet(a) : std::isnan(b) ? quiet(b) : a * b; }
inline float nan_lerp(float p, float q, float w) { return nan_add(p, nan_mul(nan_sub(q, p), w)); }

// The 16 floats of a defined read; texel(x, y) gives a texel's bytes as a
// little-endian word (R in the low byte), `inv255` the host block's value
// (the pair span's scale; the other paths use 0x3B808081 in the SSE4.1
// build and inv255 in the SSE2 build: `scale`).
inline void linear_quad_result(const QuadLinearRead& q, Layout layout, const std::function<uint32_t(int, int)>& texel,
                               float out[16], float inv255 = from_bits(0x3B808081u),
                               float scale = from_bits(0x3B808081u)) {
  for (int k = 0; k < 4; ++k) {
    const LinearAxis& x = q.x[k];
    const LinearAxis& y = q.y[k];
    auto byte = [&](int32_t i, int32_t j, int c) -> float {
      if (i < 0 || j < 0) return 0.0f;  // a border texel: never loaded
      return static_cast<float>(static_cast<uint8_t>(texel(i, j) >> (8 * c)));
    };
    for (int c = 0; c < 4; ++c) {
      float top, bottom;
      if (q.path == QuadPath::PairSpan) {
        top = nan_mul(nan_lerp(byte(x.i0, y.i0, c), byte(x.i1, y.i0, c), x.w), inv255);
        bottom = q.all_single_y ? 0.0f : nan_mul(nan_lerp(byte(x.i0, y.i1, c), byte(x.i1, y.i1, c), x.w), inv255);
      } else {
        auto dec = [&](int32_t i, int32_t j) { return nan_mul(byte(i, j, c), scale); };
        top = dec(x.i0, y.i0);
        if (!q.all_single_x) top = nan_lerp(top, dec(x.i1, y.i0), x.w);
        bottom = 0.0f;
        if (!q.all_single_y) {
          bottom = dec(x.i0, y.i1);
          if (!q.all_single_x) bottom = nan_lerp(bottom, dec(x.i1, y.i1), x.w);
        }
      }
      const float v = q.all_single_y ? top : nan_lerp(top, bottom, y.w);
      out[layout == Layout::Planar ? 4 * c + k : 4 * k + c] = v;
    }
  }
}

}  // namespace model
