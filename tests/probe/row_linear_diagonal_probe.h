// The diagonal-run probe's interface, shared by the probe and its test: the
// run values as plain data, and the probe (AVX build only).
#pragma once

#include <cstdint>

#include "pixel/record.h"

struct DiagonalProbeRun {
  uint64_t groups;
  int32_t n, dx, dy, c0, r0;
  float wx, wy;
  int32_t single_x, single_y, width, height;
  alignas(16) float start[4];
  alignas(16) float step[4];
};

// out: the pixels (plain) or the R, G, B, A planes (transposed).
extern "C" void u8_diagonal_probe_AVX10(const u8::ImageRecord* r, const DiagonalProbeRun* p, float* const out[4],
                                        int clamp_edge, int transposed);
