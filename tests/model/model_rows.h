// Scalar model of the row reads' group loop: how many groups a count makes,
// the pixel index k of every pixel (converted from integers once, then
// carried by one float addition of 4.0 per group), and the coordinates each
// group hands to the four-pixel read: the product rounded, then the sum,
// with the NaN that x86 lets through for the build's operand order.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/model/scalar.h"

namespace model {

// (count + 3) >> 2 on 64-bit unsigned values: the three largest counts wrap
// to no group at all.
inline uint64_t row_groups(uint64_t count) { return (count + 3) >> 2; }

// x86 single-precision results with NaNs: a NaN operand comes back quieted,
// the first operand's when both are NaN; an invalid operation on numbers
// gives the default NaN.
inline bool is_nan(float v) { return v != v; }
inline float quieted(float v) { return from_bits(bits(v) | 0x00400000u); }
inline float x86_result(float a, float b, float r) {
  if (is_nan(a)) return quieted(a);
  if (is_nan(b)) return quieted(b);
  return is_nan(r) ? from_bits(0xFFC00000u) : r;
}
inline float x86_add(float a, float b) { return x86_result(a, b, a + b); }
inline float x86_mul(float a, float b) { return x86_result(a, b, a * b); }

// Which operand of the coordinate sum the start is: the SSE builds add the
// start to the product (product first), the AVX build the product to the
// start (start first). It shows only when both are NaN.
enum class StartOperand { Second, First };

struct GroupCoordinates {
  float k[4];     // pixel indices of pixels 4g .. 4g + 3
  float x[4], y[4];  // the four-pixel read's coordinates
};

// What a diagonal run (both weights constant, dy not 0) does with a group,
// in both designs: zeros, the four-pixel read, or the interior loads.
enum class DiagonalGroup { Zero, Edge, Interior };

// The first `groups` groups of a run (start and step: lanes 0 and 1 only).
inline std::vector<GroupCoordinates> row_coordinates(int32_t n, uint64_t groups, const float start[2],
                                                     const float step[2], StartOperand order) {
  float k[4];
  for (int j = 0; j < 4; ++j)  // n + j wraps modulo 2^32, then one rounding
    k[j] = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(n) + static_cast<uint32_t>(j)));
  std::vector<GroupCoordinates> out;
  for (uint64_t g = 0; g < groups; ++g) {
    GroupCoordinates r;
    for (int j = 0; j < 4; ++j) {
      r.k[j] = k[j];
      const float px = x86_mul(step[0], k[j]), py = x86_mul(step[1], k[j]);
      r.x[j] = order == StartOperand::First ? x86_add(start[0], px) : x86_add(px, start[0]);
      r.y[j] = order == StartOperand::First ? x86_add(start[1], py) : x86_add(py, start[1]);
      k[j] = k[j] + 4.0f;
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace model
