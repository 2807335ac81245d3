// The AVX design's whole model of the unnormalized linear row reads
// (linear_row_designs.h).
#include "tests/linear_row_designs.h"
#include "tests/model/model_row_linear_avx_family.h"

namespace rowdesign {

std::vector<float> avx_linear_row(const u8::ImageRecord& r, bool transposed, int sampler, int32_t n, uint64_t count,
                                  const float start[4], const float step[4], const TexelWord& texel) {
  return model::avx_linear_row_family(r, sampler, transposed, n, count, start, step, texel);
}

}  // namespace rowdesign
