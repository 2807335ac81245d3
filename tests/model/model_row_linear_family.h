// The whole family model of the unnormalized linear row reads (SSE builds):
// the set-up, path choice, zero-step run, general and fixed-row paths of
// model_row_linear.h with the horizontal runs (model_row_linear_horizontal.h)
// and diagonal runs (model_row_linear_diagonal.h) as its paths.
#pragma once

#include <array>

#include "tests/model/model_row_linear.h"
#include "tests/model/model_row_linear_horizontal.h"
#include "tests/model/model_row_linear_diagonal.h"

namespace model {
// The SSE3/SSE41 design's model: its types are its own, even where the other
// design's model uses the same names, so one program can hold both.
inline namespace linear_sse {

// The horizontal run model keeps [4 * pixel + channel] per group; the row
// read's output takes the layout's arrangement.
inline void model_horizontal(const LinearRowContext& c, const LinearRowRun& run, LinearRowOut& out) {
  const bool planar = c.layout == Layout::Planar;
  const HorizontalRun h = horizontal_run(
      c.r, run.sampler, run.n, run.count, run.s[0], run.s[1], run.int_dx, planar,
      c.build == RowBuild::SSE3 ? QuadFloor::Trunc : QuadFloor::Exact, [&](int32_t x, int32_t y) {
        const uint32_t w = c.texel(x, y);
        return std::array<uint8_t, 4>{uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
      });
  for (uint64_t g = 0; g < run.G; ++g)
    for (int p = 0; p < 4; ++p)
      for (int ch = 0; ch < 4; ++ch) out[16 * g + (planar ? 4 * ch + p : 4 * p + ch)] = h.groups[g][4 * p + ch];
}

inline LinearRowPaths linear_row_family_paths() { return {model_horizontal, model_diagonal}; }

}  // namespace linear_sse
}  // namespace model
