// The SSE design's whole model of the unnormalized linear row reads
// (linear_row_designs.h).
#include <cstring>

#include "tests/linear_row_designs.h"
#include "tests/model/model_row_linear_family.h"

namespace rowdesign {

std::vector<float> sse_linear_row(const u8::ImageRecord& r, bool sse41, bool transposed, int sampler, int32_t n,
                                  uint64_t count, const float start[4], const float step[4], const TexelWord& texel) {
  const model::Layout layout = transposed ? model::Layout::Planar : model::Layout::Pixel;
  model::LinearRowContext c{r, layout, sse41 ? model::RowBuild::SSE41 : model::RowBuild::SSE3, texel};
  std::memcpy(&c.block_inv255, r.readConstants + u8::rc::inv255, 4);
  model::LinearRowOut out;
  model::model_linear_row(c, sampler, n, count, start, step, out, model::linear_row_family_paths());
  if (!transposed) return out;
  std::vector<float> px(out.size());
  for (size_t i = 0; i < out.size(); ++i) px[i - i % 16 + 4 * (i % 4) + (i % 16) / 4] = out[i];  // 4c + p to 4p + c
  return px;
}

}  // namespace rowdesign
