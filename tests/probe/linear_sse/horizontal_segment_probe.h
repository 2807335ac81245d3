// The arguments of the horizontal interior-segment probe (probe/linear_sse/horizontal_segment_probe.cpp),
// shared by the probe and the tests that call it: plain data, no library types.
#pragma once

#include <cstdint>

namespace probe {

// Everything a horizontal run hands to its interior segment, and the end
// the segment's last pass returns.
struct SegmentArgs {
  uint64_t gs, groups;
  int32_t cs, dx;
  int32_t x_centre, y_centre;
  int32_t top, bottom;
  float wx, wy;
  float* out[4];  // plain layout: out[0]
  uint64_t ge;    // results
  int32_t ce;
};

}  // namespace probe
