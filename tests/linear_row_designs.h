// The whole models of the unnormalized linear row reads (samplers 17 and
// 18) of both designs: the SSE builds follow one design and the AVX build
// another, and the two give different bits for some runs (near the left
// edge of a plain clamp_edge run, for one), so each build is held to the
// model of its own design. Each model lives in a translation unit of its
// own, since the two designs' models share names.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pixel/record.h"

namespace rowdesign {

using TexelWord = std::function<uint32_t(int, int)>;  // the texel's bytes as a little-endian word

// Every pixel of the run (16 floats per group, pixel p's channel c at
// 4p + c) as the SSE design computes it in the SSE3 (sse41 false) or the
// SSE41 build.
std::vector<float> sse_linear_row(const u8::ImageRecord& r, bool sse41, bool transposed, int sampler, int32_t n,
                                  uint64_t count, const float start[4], const float step[4], const TexelWord& texel);

// The same as the AVX design computes it.
std::vector<float> avx_linear_row(const u8::ImageRecord& r, bool transposed, int sampler, int32_t n, uint64_t count,
                                  const float start[4], const float step[4], const TexelWord& texel);

}  // namespace rowdesign
