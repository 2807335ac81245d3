// The whole family model of the AVX unnormalized linear row reads: the
// frame's run values, path choice and own paths (model_row_linear_avx.h),
// with the horizontal (model_row_linear_avx_horizontal.h) and diagonal
// (model_row_linear_avx_diagonal.h) runs as its paths.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pixel/record.h"
#include "tests/model/model_row_linear_avx.h"
#include "tests/model/model_row_linear_avx_diagonal.h"
#include "tests/model/model_row_linear_avx_horizontal.h"

namespace model {
// The AVX10 design's model: its types are its own, even where the other
// design's model uses the same names, so one program can hold both.
inline namespace linear_avx {

// Every pixel of the run in pixel order (pixel p's channel c at 4p + c),
// 4G pixels; none if the horizontal model refuses a run that the frame
// gives to the horizontal path. texel(x, y): the texel's bytes as a
// little-endian word; the host block holds inv255 = 1/255.
inline std::vector<float> avx_linear_row_family(const u8::ImageRecord& r, int sampler, bool transposed, int32_t n,
                                                uint64_t count, const float start[4], const float step[4],
                                                const std::function<uint32_t(int, int)>& texel) {
  const LinearRowResult m = linear_row(r, sampler, n, count, start, step, texel);
  if (m.path == LinearAvxPath::Horizontal) {
    HorizontalRun h;
    if (!horizontal_run(r, sampler, n, count, start, step, h)) return {};
    return horizontal_row(r, sampler, transposed, h, texel).px;
  }
  if (m.path == LinearAvxPath::Diagonal) {
    const bool edge = sampler == 18;
    const DiagonalValues v = diagonal_values(r, edge, n, count, start, step);
    const std::vector<DiagonalGroup> kinds = diagonal_groups(v, edge);
    std::vector<float> px(16 * kinds.size());
    for (uint64_t g = 0; g < kinds.size(); ++g)
      diagonal_group_values(r, v, edge, Layout::Pixel, kinds[g], g, texel, inv255(), &px[16 * g]);
    return px;
  }
  return m.px;
}

}  // namespace linear_avx
}  // namespace model
